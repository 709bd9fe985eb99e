/*
 * Judges a typed file name and builds the full name it stands for, or the failure that refuses it.
 * judge_name works on an upper-cased copy and reads the typed bytes at the same offsets, which
 * holds because upper-casing never changes a length. A relative name starts from the host's
 * current directory, split and remembered by CurrentDirectoryParts; each given part is then
 * checked, and dropped, applied as a step up, or added in its eight_three_form. The first rule
 * broken decides the failure, so the order of the checks is part of the behaviour. The spelling
 * helpers at the end supply the suggestions that a refusal carries.
 */
#include "files/name_rules.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace sniplist {
namespace {

// judge_name compares exactly four characters with these, so an entry of another length would
// never match.
constexpr std::array<std::string_view, 9> kDevices{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                   "LPT1", "LPT2", "LPT3", "PIPE"};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Takes an unsigned char so that bytes from 0x80 up are not negative and do not fall under the
// control-byte test. The colon and the wildcards are left to judge_name, since they depend on
// position and use.
bool is_refused_byte(unsigned char c) {
  if (c < 0x20) {
    return true;
  }
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

// Gives one part more than there are separators, empty ones included, so an empty text yields one
// empty part. The parts are views into the text: it must outlive them, and judge_name finds a
// part's offset from its data pointer.
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The name with each run of separators cut to its first one.
std::string single_separators(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (is_separator(c) && !out.empty() && is_separator(out.back())) continue;
    out += c;
  }
  return out;
}

// "Bad file name", with the rule the name broke and the way out for the diagnostic.
Failure refusal(NameRule rule, std::string_view name, std::string_view part) {
  return Failure(FailureNumber::BadFileName)
      .breaking(NameFault{.rule = rule,
                          .name = std::string(name),
                          .part = std::string(part),
                          .limit = kMaxNameLength,
                          .accepted = accepted_spelling(name),
                          .host_path = host_spelling(name),
                          .single_separators = rule == NameRule::EmptyPart ? single_separators(name)
                                                                           : std::string()});
}

}  // namespace

std::string FullName::text() const {
  std::string out = "C:";
  if (components.empty()) {
    return out + "\\";
  }
  for (const NameComponent& component : components) {
    out += '\\';
    out += component.text;
  }
  return out;
}

std::string eight_three_form(std::string_view component) {
  std::string name = upper_ascii(component);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    if (name.size() > kBaseLength) {
      // Eleven characters are kept and the dot goes in after the eighth: LISTINGFILES becomes
      // LISTINGF.ILE.
      name.resize(std::min(name.size(), kBaseLength + kExtensionLength));
      name.insert(kBaseLength, 1, '.');
    }
    return name;
  }
  // The test for dot > 0 leaves "." as it is. What is passed on ends before the first dot, so the
  // recursion goes one level deep.
  if (dot + 1 == name.size() && dot > 0) {
    // "LIST." is "LIST", and a long "LONGLISTING." is "LONGLISTING", so LONGLIST.ING too.
    return eight_three_form(std::string_view(name).substr(0, dot));
  }
  // The extension's first three characters, in place.
  name.resize(std::min(name.size(), dot + 1 + kExtensionLength));
  return name;
}

const std::vector<NameComponent>& CurrentDirectoryParts::of(const std::string& current) {
  // forget() empties only parts_, so the second test is what makes the next call split again. The
  // root has no parts and is split each time. The reference returned holds its contents until the
  // next split or forget().
  if (known_ != current || parts_.empty()) {
    parts_.clear();
    for (std::string_view part : split(current)) {
      // The leading separator of a path such as /home/u yields an empty part, which is no
      // directory level.
      if (!part.empty()) {
        parts_.push_back({.text = std::string(part), .exact = true, .typed = {}});
      }
    }
    known_ = current;
  }
  return parts_;
}

// When refusal is set, full may already hold some components, so test refusal before using it.
RuledName judge_name(std::string_view name, NameUse use, FileSystem& files,
                     CurrentDirectoryParts& here) {
  RuledName ruled;
  // This moves ruled away, so its result must be returned at once and ruled not touched again.
  const auto refused = [&](Failure failure) {
    ruled.refusal = std::move(failure);
    return std::move(ruled);
  };
  if (name.empty()) {
    return refused(Failure(FailureNumber::BadFileNameOrNumber));
  }
  const std::string given = upper_ascii(name);

  // Tested before the colon rule, which would refuse the colon at index 4 as a bad byte. Anything
  // may follow it: both "lpt1:" and "LPT1:X" stop here.
  if (given.size() >= 5 && given[4] == ':' &&
      std::find(kDevices.begin(), kDevices.end(), std::string_view(given).substr(0, 4)) !=
          kDevices.end()) {
    return refused(Failure(FailureNumber::DeviceUnavailable));
  }

  const bool has_drive = given.size() >= 2 && given[1] == ':' && given[0] >= 'A' && given[0] <= 'Z';
  const char drive = has_drive ? given[0] : 'C';
  const std::string_view rest = std::string_view(given).substr(has_drive ? 2 : 0);
  // The same bytes before upper-casing, which keeps every length and separator.
  const std::string_view typed_rest = name.substr(has_drive ? 2 : 0);
  const bool absolute = !rest.empty() && is_separator(rest.front());

  FullName& full = ruled.full;
  if (!absolute) {
    // Only C: exists, so only its current directory can be found.
    if (drive != 'C') {
      // This comes before the byte checks: D:A+B is DeviceUnavailable, while the absolute D:\A+B
      // goes on and is refused for its "+".
      return refused(Failure(FailureNumber::DeviceUnavailable));
    }
    std::optional<std::string> current = files.current_directory();
    if (!current) {
      return refused(Failure(FailureNumber::DeviceUnavailable));
    }
    // The host's own directory names are taken as they stand, whatever bytes they hold.
    const std::vector<NameComponent>& parts = here.of(*current);
    full.components.reserve(parts.size() + 1);
    full.components.assign(parts.begin(), parts.end());
  }

  // Everything from here on judges the name as given, never the host's current directory.
  if (given.size() > kMaxNameLength) {
    return refused(refusal(NameRule::TooLong, name, {}));
  }
  for (std::size_t i = 0; i < given.size(); ++i) {
    const auto c = static_cast<unsigned char>(given[i]);
    // A colon passes only as the second byte after a drive letter; in "1:A" it is refused.
    if (is_refused_byte(c) || (c == ':' && !(has_drive && i == 1))) {
      return refused(refusal(NameRule::RefusedByte, name, name.substr(i, 1)));
    }
  }

  // The leading separator is dropped first, or every absolute name would begin with an empty part.
  std::vector<std::string_view> parts = split(absolute ? rest.substr(1) : rest);
  if (parts.size() == 1 && parts.front().empty()) {
    parts.clear();  // "C:" or "\" alone: the directory itself
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // Upper-casing keeps every length, so the typed part stands where the part does.
    const std::string_view typed =
        typed_rest.substr(static_cast<std::size_t>(part.data() - rest.data()), part.size());
    const bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (last) {
        // "SUB/": the name of a directory.
        return refused(
            refusal(NameRule::Directory, name, typed_rest.substr(typed_rest.size() - 1)));
      }
      // "A\\B": the separators around the empty part, as typed.
      const auto at = static_cast<std::size_t>(part.data() - rest.data());
      // The scan widens both ways to cover the whole run. In A\\B the empty part is at 2, from
      // goes back to 1 and to reaches 3, so both separators are reported.
      std::size_t from = at;
      while (from > 0 && is_separator(rest[from - 1])) --from;
      std::size_t to = at;
      while (to < rest.size() && is_separator(rest[to])) ++to;
      return refused(refusal(NameRule::EmptyPart, name, typed_rest.substr(from, to - from)));
    }
    // Even for Delete, a wildcard in a directory part is refused. The first one found is the one
    // reported.
    if (has_wildcard(part) && (use == NameUse::Open || !last)) {
      return refused(refusal(NameRule::Wildcard, name, part.substr(part.find_first_of("*?"), 1)));
    }
    if (part == ".") {
      continue;
    }
    // The step up removes a component by text alone and may go into the current directory's own.
    // From /home/u, "..\X.TXT" gives C:\home\X.TXT, and a third ".." finds nothing left to remove.
    if (part == "..") {
      if (full.components.empty()) {
        return refused(refusal(NameRule::AboveRoot, name, {}));
      }
      full.components.pop_back();
      continue;
    }
    // "...", ".X", "..X", and a second dot anywhere in one component.
    if (part.front() == '.') {
      return refused(refusal(NameRule::LeadingDot, name, typed));
    }
    // "A.B." is refused here, while "LIST." has a single dot and passes, so eight_three_form gets
    // at most one dot from this loop.
    if (std::count(part.begin(), part.end(), '.') > 1) {
      return refused(refusal(NameRule::SecondDot, name, typed));
    }
    full.components.push_back(
        {.text = eight_three_form(part), .exact = false, .typed = std::string(typed)});
  }

  // Another drive with a full path: nothing is there to find.
  if (drive != 'C') {
    return refused(Failure(FailureNumber::PathNotFound));
  }
  return ruled;
}

FullName apply_name_rules(std::string_view name, NameUse use, FileSystem& files) {
  CurrentDirectoryParts here;
  RuledName ruled = judge_name(name, use, files, here);
  if (ruled.refusal) {
    throw *ruled.refusal;
  }
  return std::move(ruled.full);
}

// The component must be upper-case already, as only the entry is converted.
bool spells(std::string_view entry, std::string_view component) {
  return entry.size() == component.size() && upper_ascii(entry) == component;
}

std::string accepted_spelling(std::string_view name) {
  const auto separator = std::find_if(name.rbegin(), name.rend(), is_separator);
  // The distance from the found separator to rend() is the index just after it, or 0 without a
  // separator, which keeps the whole name.
  const std::string_view last = name.substr(static_cast<std::size_t>(name.rend() - separator));
  const std::size_t first_dot = last.find('.');
  const std::size_t last_dot = last.rfind('.');
  const auto plain = [](std::string_view text, std::size_t most) {
    std::string out;
    for (const char c : text) {
      const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
      if (kept && out.size() < most) {
        out += c;
      }
    }
    return upper_ascii(out);
  };
  // "a b+c.x.text" gives the base ABC and the extension TEX. For ".profile" the base is empty, so
  // the result is LISTING.PRO.
  std::string base = plain(last.substr(0, first_dot), kBaseLength);
  const std::string extension = last_dot == std::string_view::npos
                                    ? std::string()
                                    : plain(last.substr(last_dot + 1), kExtensionLength);
  if (base.empty()) base = "LISTING";
  return extension.empty() ? base : base + "." + extension;
}

std::string host_spelling(std::string_view name) {
  std::string path(name);
  // Only drive C: is removed: "c:\sub\a.txt" becomes "/sub/a.txt", while "D:\A" keeps its drive as
  // "D:/A".
  if (path.size() >= 2 && (path[0] == 'c' || path[0] == 'C') && path[1] == ':') {
    path.erase(0, 2);
  }
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace sniplist
