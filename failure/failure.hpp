// The one way a run fails: a typed exception carrying the failure number and the place that
// raised it. Raised anywhere, caught once in main. Needs nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace sniplist {

enum class FailureNumber : std::uint8_t {
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  OutOfStringSpace = 14,
  DeviceFault = 25,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// Which of the name rules a name broke, and where: what the diagnostic after "Bad file name"
// tells the user.
enum class NameRule : std::uint8_t {
  TooLong,      // longer than 129 bytes
  RefusedByte,  // a control byte, one of " + , ; < = > [ ] |, or a colon not after a drive
  Wildcard,     // * or ? in a name to open, or in a directory
  EmptyPart,    // two separators in a row
  Directory,    // a separator at the end: the name of a directory
  AboveRoot,    // ".." above the root
  LeadingDot,   // a part that starts with a dot: ".profile", "..."
  SecondDot,    // a second dot in one part: "files.2024.lst"
};

struct NameFault {
  NameRule rule = NameRule::TooLong;
  std::string name;  // the whole name as given
  // The part that breaks the rule, as given, or the refused byte; the separators around an
  // empty part, or the one a directory's name ends in.
  std::string part;
  std::size_t limit = 0;  // the most bytes a name may have
  // A name the rules accept, for a link to the file, and the name as a host path (no drive,
  // "/" between the parts), for the link's target.
  std::string accepted;
  std::string host_path;
  // For an empty part: the name with one separator where it has several in a row.
  std::string single_separators;
};

// Where a step stands in the source. As a defaulted last parameter (`CallSite site =
// CallSite::here()`) it names the caller, so a failure raised deep inside a shared operation
// still reports the step that called it.
struct CallSite {
  const char* file;
  int line;
  static constexpr CallSite here(const char* file = __builtin_FILE(),
                                 int line = __builtin_LINE()) noexcept {
    return CallSite{file, line};
  }
};

class Failure : public std::exception {
 public:
  // The defaults capture the throw expression's own file and line.
  explicit Failure(FailureNumber number, const char* file = __builtin_FILE(),
                   int line = __builtin_LINE()) noexcept
      : number_(number), file_(file), line_(line) {}
  Failure(FailureNumber number, CallSite site) noexcept
      : number_(number), file_(site.file), line_(site.line) {}

  FailureNumber number() const noexcept { return number_; }
  const char* file() const noexcept { return file_; }
  int line() const noexcept { return line_; }
  const char* what() const noexcept override { return "sniplist failure"; }

  // For the plain diagnostic after the run: the file involved, as the user finds it in the
  // directory (empty when no file step raised it), and the system's error number behind the
  // failure (0 when the system gave none). Each is kept from the first step that tells it.
  std::string_view subject() const noexcept {
    return subject_ ? std::string_view(*subject_) : std::string_view();
  }
  int system_error() const noexcept { return system_error_; }
  // The rule a refused name broke ("Bad file name"), or nullptr.
  const NameFault* name_fault() const noexcept { return name_fault_.get(); }
  Failure& breaking(NameFault fault) {
    if (!name_fault_) name_fault_ = std::make_shared<const NameFault>(std::move(fault));
    return *this;
  }
  Failure& about(std::string_view subject) {
    if (!subject_) subject_ = std::make_shared<const std::string>(subject);
    return *this;
  }
  Failure& because(int system_error) noexcept {
    if (system_error_ == 0) system_error_ = system_error;
    return *this;
  }
  // The same failure, raised again as the failure of the step at `site`.
  Failure at(CallSite site) const noexcept {
    Failure moved = *this;
    moved.file_ = site.file;
    moved.line_ = site.line;
    return moved;
  }

 private:
  FailureNumber number_;
  const char* file_;
  int line_;
  // Shared, so that copying a Failure (as throwing does) cannot fail.
  std::shared_ptr<const std::string> subject_;
  std::shared_ptr<const NameFault> name_fault_;
  int system_error_ = 0;
};

// What an exception caught on a helper thread fails the run with when the pass comes to it: a
// Failure as it is, no memory as "Out of memory", anything else as a device that failed.
inline Failure failure_from(const std::exception_ptr& thrown) noexcept {
  try {
    std::rethrow_exception(thrown);
  } catch (const Failure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    return Failure(FailureNumber::OutOfMemory);
  } catch (...) {
    return Failure(FailureNumber::DeviceIoError);
  }
}

// Runs `step`; a Failure raised anywhere inside it is raised again as the failure of the
// caller's step, so that shared operations report where they were called from.
template <typename Step>
decltype(auto) as_step(CallSite site, Step&& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    throw failure.at(site);
  }
}

}  // namespace sniplist
