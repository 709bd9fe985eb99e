/*
 * Turns a failure and the facts of the run into the words a user reads. diagnostic_line leads: it
 * settles which file the line names, takes the report's text from wording_of, asks failure_detail
 * for the cause, and adds what was left on the disk. failure_detail tries the most exact
 * explanation first, from a broken name rule down to the system's own reason with a hint from
 * hint_for. The functions share only the constant texts and tables at the top.
 */
#include "failure/failure_texts.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace sniplist {
namespace {

struct Wording {
  std::string_view text;     // the report's text
  std::string_view meaning;  // the diagnostic's explanation when the system gave no reason
};

// Text and meaning of a number stand in one case, so the report and the diagnostic draw on the
// same entry. Both are views of string literals and stay valid for the whole run.
constexpr Wording wording_of(FailureNumber number) {
  switch (number) {
    case FailureNumber::IllegalFunctionCall:
      return {"Illegal function call", "a line of the listing is too long"};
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
  // Reached only by a value that is no enumerator. The empty meaning makes diagnostic_line leave
  // out the colon and detail when there is no system error either.
  return {"Unprintable error", ""};
}

constexpr std::string_view kProgram = "sniplist: ";
constexpr std::string_view kCannotFind = "cannot find it: there is no such file";
constexpr std::string_view kNoData =
    "cannot find it: the file is there but holds no data (it is empty, or its first byte is "
    "0x1A, which ends the data)";
constexpr std::string_view kNotAListing = "not a listing: line 9 does not start with ten hyphens";
// This replaces the usual detail in failure_detail. The doubled backslash puts a backslash and an
// r on the line for sed to read, not a raw CR that would move the cursor.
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

// A row applies only when number, subject and error all match, so EACCES reads differently for the
// listing and for a file the program writes. The count in the type must grow with a new row, or
// the array does not compile.
constexpr std::array<Hint, 5> kHints{{
    {FailureNumber::PathFileAccessError, Subject::Listing, EACCES,
     "sniplist opens the listing for appending, so it must be writable; split a writable copy: "
     "cp it into a directory of your own, then chmod u+w the copy"},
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
  // Whatever the failure's number says, the cause is a limit of open files.
  if (system_error == EMFILE) {
    // EMFILE is the limit of one process, which ulimit -n sets. The table is searched first, so a
    // row added there for this error would win over this text.
    return "the limit of open files was reached; raise it with ulimit -n";
  }
  if (system_error == ENFILE) {
    return "the system's limit of open files was reached, not the one ulimit -n sets";
  }
  // An empty view means no hint; failure_detail then leaves out the brackets.
  return {};
}

// The name's bytes, with control bytes (and DEL) written as \xHH.
void append_name(std::string& out, std::string_view name) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up would be negative: it would pass for a control
    // byte and index kDigits below its start. As unsigned, the bytes of a UTF-8 name go out
    // unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      // The high half comes first: 0x1B gives 1, then B, so the name shows \x1B.
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
}

// A byte of a name as the line shows it: 'X', or "the control byte \xHH".
std::string shown_byte(std::string_view byte) {
  // The empty test must come first, because front() needs at least one byte. An empty part is
  // shown as two quotes, '*' keeps its quotes, and 0x07 becomes "the control byte \x07" without
  // them.
  const bool control = !byte.empty() && (static_cast<unsigned char>(byte.front()) < 0x20 ||
                                         static_cast<unsigned char>(byte.front()) == 0x7F);
  std::string out = control ? "the control byte " : "'";
  append_name(out, byte);
  if (!control) out += '\'';
  return out;
}

// A part of a name in quotes, as the line shows it.
std::string quoted(std::string_view part) {
  std::string out = "'";
  append_name(out, part);
  out += '\'';
  return out;
}

// The name in single quotes for a shell command ('\'' for a quote in it).
std::string shell_quoted(std::string_view name) {
  std::string quoted = "'";
  for (const char c : name) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so this closes the quotes, adds an escaped
      // quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  std::string out;
  // Control bytes are replaced last, over the finished text; the quotes and backslashes added
  // above are not control bytes and pass through as they are.
  append_name(out, quoted);
  return out;
}

// The number with a comma between each group of three digits: 32,767.
std::string grouped(std::size_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so a comma never shifts a place still to be filled: 1234567 becomes
  // 1234,567 and then 1,234,567. Stopping at three digits keeps 123 free of a leading comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, ',');
  }
  return digits;
}

// Which rule the name broke and where, and the way out where there is one: a link under a name
// the rules accept, offered only when `exists`, for the file the name stands for on the host.
std::string name_fault_detail(const NameFault& fault, bool exists) {
  std::string detail;
  // Cleared by the cases where a link is no way out: the name needs only retyping, stands for a
  // directory or nothing usable, or is probably several names.
  bool linkable = true;
  switch (fault.rule) {
    case NameRule::TooLong:
      detail = "the name is " + std::to_string(fault.name.size()) +
               " bytes long; a name may have at most " + std::to_string(fault.limit);
      break;
    case NameRule::RefusedByte:
      detail = "it holds " + shown_byte(fault.part) +
               (fault.part == ":" ? ", which a name may hold only after a drive letter"
                                  : ", a byte that names may not hold");
      break;
    case NameRule::Wildcard:
      detail = "it holds the wildcard " + shown_byte(fault.part) +
               ", which the name of a file to split may not hold";
      break;
    case NameRule::EmptyPart:
      detail = "the separators " + quoted(fault.part) +
               " leave an empty part between them; write one separator there: " +
               quoted(fault.single_separators);
      linkable = false;
      break;
    case NameRule::Directory:
      detail = "the name ends in the separator " + quoted(fault.part) +
               ", so it names a directory, not a file to split";
      linkable = false;
      break;
    case NameRule::AboveRoot:
      detail = "'..' goes above the root directory";
      linkable = false;
      break;
    case NameRule::LeadingDot:
      detail = "the part " + quoted(fault.part) + " starts with a dot";
      break;
    case NameRule::SecondDot:
      detail = "the part " + quoted(fault.part) + " holds a second dot";
      if (fault.part.find(' ') != std::string::npos) {
        // Most likely two names: the words of the command line are joined into one.
        detail += "; sniplist splits one listing, and the words given are joined into one name";
        linkable = false;
      }
      break;
  }
  // The accepted name goes in without quotes, unlike host_path, so it must be one plain word to
  // the shell.
  if (linkable && exists) {
    detail += "; to split the file, link it under a name the rules accept: ln -s ";
    detail += shell_quoted(fault.host_path);
    detail += ' ';
    detail += fault.accepted;
  }
  return detail;
}

std::string failure_detail(const DiagnosticFacts& facts, const Failure& failure, Subject subject) {
  const FailureNumber number = failure.number();
  // A name fault goes first and ends the matter: it knows the rule and the part that broke it,
  // which neither the fixed meaning nor a system error could tell.
  if (const NameFault* fault = failure.name_fault()) {
    return name_fault_detail(*fault, facts.refused_name_exists);
  }
  // A listing with LF ends alone has no line end the program accepts, so it can fail as a line too
  // long or as an input that ends too early. Either number is then put down to the line ends.
  const bool line_rule =
      number == FailureNumber::InputPastEndOfFile || number == FailureNumber::IllegalFunctionCall;
  if (line_rule && subject == Subject::Listing && facts.lf_only_listing) {
    return std::string(kLfOnly);
  }
  // A longest_line of 0 means the limit was not given, and the fixed meaning below serves instead.
  // With 32767 the text says "longer than 32,767 bytes".
  if (number == FailureNumber::IllegalFunctionCall && failure.system_error() == 0 &&
      facts.longest_line != 0) {
    return "a line of the listing is longer than " + grouped(facts.longest_line) + " bytes";
  }
  // Zero stands for no system error; strerror would turn it into a message about success.
  if (failure.system_error() == 0) {
    return std::string(wording_of(number).meaning);
  }
  // Copied into a string at once, since a later strerror call may overwrite the text it points to.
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

std::string joined_words_warning(std::string_view typed, std::string_view entry) {
  return std::string(kProgram) + "warning: split " + quoted(entry) +
         ": the words given are one name, " + quoted(typed) +
         ", which finds it by its 8+3 form; sniplist takes one listing and writes its areas "
         "into the current directory\n";
}

std::string several_matches_warning(std::string_view typed, std::string_view entry,
                                    std::size_t matches, bool by_byte_order) {
  return std::string(kProgram) + "warning: " + quoted(typed) + " finds " + std::to_string(matches) +
         " files; split " + quoted(entry) +
         (by_byte_order ? ", the first of them in byte order" : ", named by its 8+3 form") + "\n";
}

std::string usage_line() {
  return std::string(kProgram) + "no listing named; try 'sniplist --help'\n";
}

std::string write_error_line(int system_error) {
  return std::string(kProgram) + "write error: " + std::strerror(system_error) + "\n";
}

// Written out in full because joining kProgram and the wording would need memory. A change to the
// prefix or to either Out of memory text in wording_of must be repeated here.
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
      // With no failure to describe, the line ends after the name.
      if (facts.failure == nullptr) {
        break;
      }
      const Failure& failure = *facts.failure;
      // A failure that names its own file replaces the listing in the line; one without a subject
      // is taken to be about the listing.
      if (!failure.subject().empty()) {
        name = failure.subject();
      }
      // Compared byte for byte, so the failure must spell the listing as facts.listing does to get
      // the listing's hints.
      const Subject subject = name == facts.listing ? Subject::Listing : Subject::OwnFile;
      what = failure_text(failure.number());
      const std::string detail = failure_detail(facts, failure, subject);
      if (!detail.empty()) {
        what += ": ";
        what += detail;
      }
      // These follow the cause, in this order, and each is left out when its name is empty. A full
      // disk may give "sniplist: A.TXT: Disk full: No space left on device; A.TXT is incomplete".
      if (!facts.incomplete_file.empty()) {
        what += "; ";
        append_name(what, facts.incomplete_file);
        what += " is incomplete";
      }
      if (!facts.left_behind.empty()) {
        what += "; ";
        append_name(what, facts.left_behind);
        what += " is left behind (rm ";
        what += shell_quoted(facts.left_behind);
        what += " once done)";
      }
      break;
    }
  }
  std::string out(kProgram);
  // Without a name its colon goes too, so the text follows the program's prefix directly.
  if (!name.empty()) {
    append_name(out, name);
    out += ": ";
  }
  out += what;
  out += '\n';
  return out;
}

}  // namespace sniplist
