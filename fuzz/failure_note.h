// What a fuzz target does with a failure an input ended in: under libFuzzer
// nothing, since most inputs fail as they should; the replay
// (replay_main.cpp) listens and prints each with the place that raised it, so
// that a corpus run shows which check every stored input reaches.
#ifndef JETSTRUCT_FUZZ_FAILURE_NOTE_H_
#define JETSTRUCT_FUZZ_FAILURE_NOTE_H_

#include "base/failure.h"

namespace jetstruct::fuzz {

inline void (*failure_listener)(const base::Failure& failure) = nullptr;

inline void NoteFailure(const base::Failure& failure) {
  if (failure_listener != nullptr) failure_listener(failure);
}

}  // namespace jetstruct::fuzz

#endif  // JETSTRUCT_FUZZ_FAILURE_NOTE_H_
