// The name rules every file name passes before it reaches the file system, and the
// case-insensitive lookup that finds the host file a full name stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/directory_index.hpp"
#include "files/name_owner.hpp"
#include "host/file_system.hpp"

namespace sniplist {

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

// Applies the rules in their order (to the name upper-cased; each component keeps its typed
// bytes); throws Failure ("Bad file name", "Device unavailable",
// "Bad file name or number" for an empty name, "Path not found" for a full path on a drive other
// than C:). Asks `files` only for the current directory.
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

// The upper-casing (a-z only) and 8+3 step that both a given component and a host entry name
// go through before they are compared.
std::string dos_component(std::string_view component);

// Whether a host entry spells the (upper-case) component in some letter case: area1.txt and
// Area1.Txt spell AREA1.TXT; AREA1.TXT.bak does not, though its 8+3 form is AREA1.TXT.
bool spells(std::string_view entry, std::string_view component);

// How the lookup chose the entry of a name's last part among the entries that part finds.
struct Pick {
  std::size_t matches = 0;  // how many it finds; 0 when only its typed bytes were asked about
  // Several were found, and the one taken is not told apart from the others by what was typed
  // (its bytes, upper-cased or in another letter case): only by the 8+3 form, or by byte order.
  bool by_form_or_order = false;
  bool by_byte_order = false;  // of those, byte order decided
};

struct HostPath {
  std::string path;     // the host path; the last component is the match, or the name itself
  bool exists = false;  // the last component matched an entry
  // Not None when a stat or a directory listing on the way failed for another reason than that
  // nothing is there: then nothing is known about the name, neither that it exists nor that it
  // does not, and the caller fails with this condition.
  HostError error = HostError::None;
  // What a stat of `path` said during the lookup, when the lookup made one: the caller need not
  // ask again. Nothing when the entry was found by reading the directory.
  std::optional<EntryInfo> info;
};

// Walks the directories from "/" and matches each component; a missing or non-directory
// component on the way throws "Path not found". Of several entries that a component finds, the
// one the user meant wins: its typed bytes, its upper-cased bytes, the whole part in another
// letter case, its 8+3 form, then the first of the rest in byte order. A missing last component
// gives the path under its own upper-case bytes with exists false. `owner` decides how the last
// component matches. `index`, when given, stands in for reading each directory on every call.
// `pick`, when given, is told how the last component's entry was chosen (left as it is when
// none was found).
HostPath find_on_host(const FullName& name, FileSystem& files, DirectoryIndex* index = nullptr,
                      NameOwner owner = NameOwner::User, Pick* pick = nullptr);

// The host path at which the name's own bytes stand, when every directory on the way is known
// without asking (the current directory's own components): an entry there is what
// find_on_host finds first. Nothing when a directory on the way must be looked up.
std::optional<std::string> own_bytes_path(const FullName& name);

struct HostMatches {
  std::vector<std::string> paths;
  HostError error = HostError::None;  // as for HostPath: the matches cannot be known
};

// For delete: the host paths of the entries of the last component's directory that match it
// (wildcards included; without them, every entry that the name finds as `owner` says), in byte
// order of the entry names. Throws "Path not found" like find_on_host for the directories.
HostMatches find_matches(const FullName& name, FileSystem& files, DirectoryIndex* index = nullptr,
                         NameOwner owner = NameOwner::User);

}  // namespace sniplist
