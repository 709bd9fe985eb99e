// The case-insensitive lookup that finds the host file a full name stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/directory_index.hpp"
#include "files/name_owner.hpp"
#include "files/name_rules.hpp"
#include "host/file_system.hpp"

namespace sniplist {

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
HostPath find_on_host(const FullName& name, FileSystem& files, DirectoryIndex* index = nullptr,
                      NameOwner owner = NameOwner::User);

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
