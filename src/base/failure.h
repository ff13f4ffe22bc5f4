// The one failure type of the system. A failing step raises it where the
// failure happens (base/failure_catalogue.h holds every number, its text and
// the one way to raise it); it unwinds, uncaught, to the single trap of the
// request, which turns it into the internal-error page.
#ifndef JETSTRUCT_BASE_FAILURE_H_
#define JETSTRUCT_BASE_FAILURE_H_

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "base/source_location.h"

namespace jetstruct::base {

class Failure : public std::exception {
 public:
  // `where` is the raise that made it; `file_page`, for damage, the page of
  // the file where it was found, when the raise knows it. No page shows
  // either: they are for the dump's error output, the tests and the fuzz
  // replay, which say where a failure came from.
  Failure(int32_t number, std::u16string description,
          SourceLocation where = SourceLocation::current(),
          std::optional<uint32_t> file_page = std::nullopt)
      : number_(number),
        description_(std::move(description)),
        where_(where),
        file_page_(file_page) {}

  int32_t number() const noexcept { return number_; }
  const std::u16string& description() const noexcept { return description_; }
  const SourceLocation& where() const noexcept { return where_; }
  const std::optional<uint32_t>& file_page() const noexcept { return file_page_; }
  const char* what() const noexcept override { return "jetstruct::Failure"; }

  // "file:line (function)" of where().
  std::string origin() const {
    return std::string(where_.file_name()) + ":" + std::to_string(where_.line()) + " (" +
           where_.function_name() + ")";
  }

 private:
  int32_t number_;
  std::u16string description_;
  SourceLocation where_;
  std::optional<uint32_t> file_page_;
};

}  // namespace jetstruct::base

#endif  // JETSTRUCT_BASE_FAILURE_H_
