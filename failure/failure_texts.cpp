#include "failure/failure_texts.hpp"

#include <array>
#include <cerrno>
#include <cstring>

namespace sniplist {
namespace {

struct Wording {
  std::string_view text;     // the report's text
  std::string_view meaning;  // the diagnostic's explanation when the system gave no reason
};

constexpr Wording wording_of(FailureNumber number) {
  switch (number) {
    case FailureNumber::IllegalFunctionCall:
      return {"Illegal function call", "a line of the listing is longer than 32,767 bytes"};
    case FailureNumber::OutOfMemory:
      return {"Out of memory", "there is no memory left for the run"};
    case FailureNumber::OutOfStringSpace:
      return {"Out of string space", "there is no memory left for a line of text"};
    case FailureNumber::DeviceFault:
      return {"Device fault", "the device reported a write fault"};
    case FailureNumber::BadFileNameOrNumber:
      return {"Bad file name or number", "the name is empty"};
    case FailureNumber::FileNotFound:
      return {"File not found", "there is no such file"};
    case FailureNumber::BadFileMode:
      return {"Bad file mode", "a write to a file that is open for reading"};
    case FailureNumber::FileAlreadyOpen:
      return {"File already open", "it is the listing being read"};
    case FailureNumber::DeviceIoError:
      return {"Device I/O error", "the device reported a failure"};
    case FailureNumber::DiskFull:
      return {"Disk full", "the disk took fewer bytes than it was given"};
    case FailureNumber::InputPastEndOfFile:
      return {"Input past end of file",
              "the listing ends too early: fewer than nine lines, or a separator or title line "
              "is its last line"};
    case FailureNumber::BadFileName:
      return {"Bad file name", "the name breaks the file name rules (see sniplist(1))"};
    case FailureNumber::TooManyFiles:
      return {"Too many files", "the directory has no room for another file"};
    case FailureNumber::DeviceUnavailable:
      return {"Device unavailable",
              "a device name, a drive other than C:, or no current directory"};
    case FailureNumber::PermissionDenied:
      return {"Permission denied", "another program holds the file locked"};
    case FailureNumber::DiskNotReady:
      return {"Disk not ready", "there is no medium in the drive"};
    case FailureNumber::DiskMediaError:
      return {"Disk-media error", "the medium is of a kind the drive cannot read"};
    case FailureNumber::PathFileAccessError:
      return {"Path/File access error", "access refused"};
    case FailureNumber::PathNotFound:
      return {"Path not found", "a directory in the path does not exist"};
  }
  return {"Unprintable error", ""};
}

constexpr std::string_view kProgram = "sniplist: ";
constexpr std::string_view kCannotFind = "cannot find it: there is no such file";
constexpr std::string_view kNoData =
    "cannot find it: the file is there but holds no data (it is empty, or its first byte is "
    "0x1A, which ends the data)";
constexpr std::string_view kNotAListing = "not a listing: line 9 does not start with ten hyphens";
constexpr std::string_view kLfOnly =
    "the listing has LF line ends only; sniplist needs CR LF (convert it with unix2dos or "
    "sed 's/$/\\r/')";

// Which file a failure is about, as far as the hints care.
enum class Subject { Listing, OwnFile };

// A hint after the system's reason, for the cases where the reason alone leaves a user asking
// what to do.
struct Hint {
  FailureNumber number;
  Subject subject;
  int system_error;
  std::string_view text;
};

constexpr std::array<Hint, 5> kHints{{
    {FailureNumber::PathFileAccessError, Subject::Listing, EACCES,
     "sniplist opens the listing for appending, so it must be writable"},
    // The program's own read-only rule and the system's refusal (a directory this user may not
    // write to, a file of someone else's) give the same reason: the hint names both.
    {FailureNumber::PathFileAccessError, Subject::OwnFile, EACCES,
     "a read-only file of that name is in the way, or the current directory is not writable"},
    {FailureNumber::PathFileAccessError, Subject::OwnFile, ELOOP,
     "a symbolic link of that name is in the way; sniplist does not write through it"},
    {FailureNumber::DiskFull, Subject::Listing, EFBIG, "the file size limit"},
    {FailureNumber::DiskFull, Subject::OwnFile, EFBIG, "the file size limit"},
}};

std::string_view hint_for(FailureNumber number, Subject subject, int system_error) {
  for (const Hint& hint : kHints) {
    if (hint.number == number && hint.subject == subject && hint.system_error == system_error) {
      return hint.text;
    }
  }
  return {};
}

// The name's bytes, with control bytes (and DEL) written as \xHH.
void append_name(std::string& out, std::string_view name) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
}

std::string failure_detail(const DiagnosticFacts& facts, const Failure& failure, Subject subject) {
  const FailureNumber number = failure.number();
  const bool line_rule =
      number == FailureNumber::InputPastEndOfFile || number == FailureNumber::IllegalFunctionCall;
  if (line_rule && subject == Subject::Listing && facts.lf_only_listing) {
    return std::string(kLfOnly);
  }
  if (failure.system_error() == 0) {
    return std::string(wording_of(number).meaning);
  }
  std::string detail = std::strerror(failure.system_error());
  const std::string_view hint = hint_for(number, subject, failure.system_error());
  if (!hint.empty()) {
    detail += " (";
    detail += hint;
    detail += ')';
  }
  return detail;
}

}  // namespace

std::string_view failure_text(FailureNumber number) { return wording_of(number).text; }

std::string write_error_line(int system_error) {
  return std::string(kProgram) + "write error: " + std::strerror(system_error) + "\n";
}

std::string_view no_memory_line() {
  return "sniplist: Out of memory: there is no memory left for the run\n";
}

std::string diagnostic_line(const DiagnosticFacts& facts) {
  std::string_view name = facts.listing;
  std::string what;
  switch (facts.end) {
    case UnsplitEnd::CannotFind:
      what = kCannotFind;
      break;
    case UnsplitEnd::NoData:
      what = kNoData;
      break;
    case UnsplitEnd::NotAListing:
      what = kNotAListing;
      break;
    case UnsplitEnd::Failed: {
      if (facts.failure == nullptr) {
        break;
      }
      const Failure& failure = *facts.failure;
      if (!failure.subject().empty()) {
        name = failure.subject();
      }
      const Subject subject = name == facts.listing ? Subject::Listing : Subject::OwnFile;
      what = failure_text(failure.number());
      const std::string detail = failure_detail(facts, failure, subject);
      if (!detail.empty()) {
        what += ": ";
        what += detail;
      }
      break;
    }
  }
  std::string out(kProgram);
  if (!name.empty()) {
    append_name(out, name);
    out += ": ";
  }
  out += what;
  out += '\n';
  return out;
}

}  // namespace sniplist
