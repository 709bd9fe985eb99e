// The name rules every file name passes before it reaches the file system: what a name may
// hold, and the upper-cased 8+3 full name it stands for. Nothing here looks at a directory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "host/file_system.hpp"

namespace sniplist {

// The longest name the rules accept, in bytes, drive and directories included.
inline constexpr std::size_t kMaxNameLength = 129;
// An 8+3 name: up to eight characters before its dot, up to three after it.
inline constexpr std::size_t kBaseLength = 8;
inline constexpr std::size_t kExtensionLength = 3;

enum class NameUse {
  Open,    // "*" and "?" are refused
  Delete,  // "*" and "?" are wildcards in the last component
};

// One directory level of a full name. Components that come from the host's current directory
// are taken as they stand; the others are upper-cased 8+3 names matched without regard to case.
struct NameComponent {
  std::string text;
  bool exact = false;
  // The part as it was typed, before upper-casing and the 8+3 step: among the entries that
  // `text` finds, the lookup prefers the one the user spelled (empty: as `text`).
  std::string typed;
  bool operator==(const NameComponent&) const = default;
};

struct FullName {
  std::vector<NameComponent> components;  // from the root down; the last one names the file
  // "C:\HOME\U\FILES.LST" (current-directory components as they stand, "\" between).
  std::string text() const;
  bool operator==(const FullName&) const = default;
};

// The host's current directory as name components, split once for as long as the directory
// stays the same path: every open of a split asks, with the same answer.
class CurrentDirectoryParts {
 public:
  const std::vector<NameComponent>& of(const std::string& current);
  void forget() { parts_.clear(); }

 private:
  std::string known_;
  std::vector<NameComponent> parts_;
};

// What the rules make of a name: its full name, or the failure that the name's refusal is
// ("Bad file name" with its NameFault, "Device unavailable", "Bad file name or number" for an
// empty name, "Path not found" for a full path on a drive other than C:).
struct RuledName {
  FullName full;                   // when the rules accept the name
  std::optional<Failure> refusal;  // when they do not
};

// Applies the rules in their order (to the name upper-cased; each component keeps its typed
// bytes). Asks `files` only for the current directory, which `here` splits into components.
RuledName judge_name(std::string_view name, NameUse use, FileSystem& files,
                     CurrentDirectoryParts& here);
// The same, for a caller that keeps no parts of the current directory; a refusal is thrown.
FullName apply_name_rules(std::string_view name, NameUse use, FileSystem& files);

// `text` with a-z upper-cased and every other byte as it stands: the name rules' upper-casing,
// which a locale never changes.
inline std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The upper-cased 8+3 form of one component, which both a given component and a host entry
// name go through before they are compared: listing.text is LISTING.TEX.
std::string eight_three_form(std::string_view component);

// Whether the text holds a wildcard, "*" or "?".
inline bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// Whether a host entry spells the (upper-case) component in some letter case: area1.txt and
// Area1.Txt spell AREA1.TXT; AREA1.TXT.bak does not, though its 8+3 form is AREA1.TXT.
bool spells(std::string_view entry, std::string_view component);

// A name the rules accept for a file whose own name they refuse: the last part's letters,
// digits, '_' and '-', upper-cased, up to eight before its first dot and three after its last
// one (FILES.LST for files.2024.lst; LISTING when nothing of the base is left).
std::string accepted_spelling(std::string_view name);

// The name as a host path, for a command the user types: no drive, "/" between the parts.
std::string host_spelling(std::string_view name);

}  // namespace sniplist
