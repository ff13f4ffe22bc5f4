// Where a failure was raised. It is std::source_location where the standard
// library can provide it; clang 14 (the fuzz build) lacks the builtin that
// libstdc++ 12's needs, and gets a stand-in with the same members, made from
// the builtins both compilers have.
#ifndef JETSTRUCT_BASE_SOURCE_LOCATION_H_
#define JETSTRUCT_BASE_SOURCE_LOCATION_H_

#include <cstdint>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace jetstruct::base {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          uint_least32_t line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.line_ = line;
    where.function_ = function;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  uint_least32_t line_ = 0;
  const char* function_ = "";
};
#endif

}  // namespace jetstruct::base

#endif  // JETSTRUCT_BASE_SOURCE_LOCATION_H_
