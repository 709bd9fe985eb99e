// The case-insensitive lookup that finds the host file a name stands for: the name as the user
// typed it, the name rules' last answer, the index of the directories read, and the paths of
// the current directory that every open walks. Every answer it keeps is a member, forgotten
// with the lookup.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "files/directory_index.hpp"
#include "files/name_owner.hpp"
#include "files/name_rules.hpp"
#include "files/open_mode.hpp"
#include "host/file_system.hpp"

namespace sniplist {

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
  // A directory on the way is missing or is no directory: "Path not found" for an open.
  bool no_path = false;
  // Not None when a stat or a directory listing on the way failed for another reason than that
  // nothing is there: then nothing is known about the name, neither that it exists nor that it
  // does not, and the caller fails with this condition.
  HostError error = HostError::None;
  // What a stat of `path` said during the lookup, when the lookup made one: the caller need not
  // ask again. Nothing when the entry was found by reading the directory.
  std::optional<EntryInfo> info;
  // How the last component's entry was chosen, when it was found among a directory's entries.
  Pick pick;
};

struct HostMatches {
  std::vector<std::string> paths;
  bool no_path = false;               // as for HostPath
  HostError error = HostError::None;  // as for HostPath: the matches cannot be known
};

// What a name finds, for a caller that only asks: the entry, nothing, or why the name names
// nothing (the rules refuse it, or a directory on its path is missing).
struct EntryAnswer {
  std::optional<EntryInfo> entry;  // nothing: no entry stands under the name
  std::optional<Failure> refusal;  // what an open of the name would fail with before the host
};

class HostLookup {
 public:
  explicit HostLookup(FileSystem& files) : files_(files) {}
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  // The listing's name as the user typed it, before upper-casing: a user's name that is this
  // one upper-cased is looked up by these bytes, so that of files.lst and FILES.LST the one
  // typed is the one found.
  void name_typed_as(std::string_view typed);

  // The name rules applied to what `name` is looked up by. An area's name is asked about and
  // then opened, so the last answer is kept (the rules depend on nothing else that changes).
  const RuledName& ruled(std::string_view name, NameOwner owner, NameUse use);
  // The same for a step: a refusal is thrown.
  const FullName& full_name(std::string_view name, NameOwner owner, NameUse use);

  // Walks the directories from "/" and matches each component. Of several entries that a
  // component finds, the one the user meant wins: its typed bytes, its upper-cased bytes, the
  // whole part in another letter case, its 8+3 form, then the first of the rest in byte order.
  // A missing last component gives the path under its own upper-case bytes with exists false.
  // `owner` decides how the last component matches; the answer's pick tells how its entry was
  // chosen.
  HostPath look_for(const FullName& name, NameOwner owner);
  // The same for a step: a missing or non-directory component on the way throws "Path not
  // found".
  HostPath find(const FullName& name, NameOwner owner);

  // For delete: the host paths of the entries of the last component's directory that match it
  // (wildcards included; without them, every entry that the name finds as `owner` says), in
  // byte order of the entry names.
  HostMatches find_matches(const FullName& name, NameOwner owner);

  // The host path at which the name's own bytes stand, when every directory on the way is known
  // without asking (the current directory's own components): an entry there is what find
  // finds first. Nothing when a directory on the way must be looked up.
  static std::optional<std::string> own_bytes_path(const FullName& name);

  // What stands under the path a lookup found: its own answer when it looked, else a stat. A
  // stat that fails throws the failure an open in `mode` gets.
  EntryInfo info_of(const HostPath& host, OpenMode mode);

  // What the name finds on the host. A stat that fails throws, with the text an append of the
  // name would get.
  EntryAnswer entry_of(std::string_view name, NameOwner owner);
  // Whether anything stands under the name now: a file, a directory, a link (one to nothing
  // too). False when the name names nothing (entry_of's refusal).
  bool exists(std::string_view name, NameOwner owner);
  // Whether no entry stands under the name, in a directory that is there; the refusal thrown.
  bool finds_no_entry(std::string_view name, NameOwner owner);
  // Whether the name is a symbolic link to nothing.
  bool is_dangling_link(std::string_view name, NameOwner owner);

  // Which entries each directory read holds, kept current by the run's own changes.
  DirectoryIndex& index() { return index_; }

 private:
  // The bytes a user's name is looked up by: as typed when it is the name typed.
  std::string_view as_typed(std::string_view name, NameOwner owner) const;
  // Walks the first `count` components, each of which must be a directory. A failed stat on
  // the way gives its error with the path walked so far.
  HostPath walk_directories(const FullName& name, std::size_t count);
  // The path of the first `count` components, which are taken as they stand (the current
  // directory's). Every open of a split walks the same ones, so the last answer is kept.
  const std::string& known_directories(const FullName& name, std::size_t count);

  FileSystem& files_;
  DirectoryIndex index_;
  std::string typed_name_;
  std::string typed_name_upper_;
  CurrentDirectoryParts current_parts_;
  struct LastName {
    std::string typed;
    NameUse use = NameUse::Open;
    RuledName ruled;
  };
  std::optional<LastName> last_name_;
  RuledName refused_;  // the last refusal, which is not kept as an answer
  struct KnownDirectories {
    std::vector<std::string> parts;
    std::string path = "/";
  };
  KnownDirectories known_;
};

}  // namespace sniplist
