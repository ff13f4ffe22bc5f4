// Runs a CGI program the way a web server does: a fresh environment, the
// body on standard input, standard output a regular file or a pipe.
#ifndef JETSTRUCT_TESTS_GATEWAY_PROCESS_RUNNER_H_
#define JETSTRUCT_TESTS_GATEWAY_PROCESS_RUNNER_H_

#include <chrono>
#include <string>
#include <vector>

namespace jetstruct::testing_support {

enum class Output { kRegularFile, kPipe, kClosedPipe, kClosedHandle };

struct ProcessRun {
  std::string output;  // everything the program left on standard output
  bool exited = false;  // ended by exit, not by a signal
  int status = -1;
};

// How the body reaches standard input: through a pipe that the sender
// closes after it; through a pipe that the sender holds open, sending
// nothing more, until the program has ended; or as a regular file that
// holds it, as a server that stores a body before it starts the program
// hands it over (lighttpd).
enum class Input { kPipe, kPipeHeldOpen, kRegularFile };

// `body_pieces` are written to standard input one after another, with
// `pause` between them (until a write fails: the program has stopped
// reading); then standard input ends as `input` says.
ProcessRun RunCgi(const std::string& program, const std::vector<std::string>& environment,
           const std::vector<std::string>& body_pieces, Output output,
           Input input = Input::kPipe,
           std::chrono::milliseconds pause = std::chrono::milliseconds(20));

}  // namespace jetstruct::testing_support

#endif  // JETSTRUCT_TESTS_GATEWAY_PROCESS_RUNNER_H_
