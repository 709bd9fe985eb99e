// Remembers, per host directory, which entries each 8+3 name finds, so that a run creating
// thousands of area files does not read the whole directory again for every open. A directory
// is read again whenever its identity or modification time is not what the index last saw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/name_owner.hpp"
#include "host/file_system.hpp"

namespace sniplist {

class DirectoryIndex {
 public:
  struct Found {
    std::string entry;  // the entry's own bytes; the component itself when nothing matched
    bool found = false;
    bool listed = true;  // false when the directory could not be read
  };

  // The entry that `component` (an upper-case 8+3 name) finds in `directory`: the first in
  // byte order whose 8+3 form equals it, or for the program's own names the first that spells
  // it. The caller has already tried the exact bytes.
  Found find(FileSystem& files, const std::string& directory, const std::string& component,
             NameOwner owner = NameOwner::User);

  struct All {
    std::vector<std::string> entries;  // in byte order
    bool listed = true;                // false when the directory could not be read
  };
  // Every entry of `directory` that `component` finds, as for find: what a delete removes.
  All find_all(FileSystem& files, const std::string& directory, const std::string& component,
               NameOwner owner = NameOwner::User);

  // The program's own changes, so that they do not force the directory to be read again.
  void note_created(FileSystem& files, const std::string& directory, const std::string& entry);
  void note_removed(FileSystem& files, const std::string& directory, const std::string& entry);

 private:
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Directory {
    Stamp stamp;
    // 8+3 form to the entries that have it, in byte order (nearly always just one).
    std::unordered_map<std::string, std::vector<std::string>> entries;
  };

  // Nothing when the directory's stat fails: then nothing tells whether it changed.
  static std::optional<Stamp> stamp_of(FileSystem& files, const std::string& directory);
  // The index of `directory` as it is now, read again if it changed; nullptr if unreadable.
  Directory* current(FileSystem& files, const std::string& directory);
  // After one of our own changes: the directory's new stamp, or forgotten when it has none.
  void restamp(FileSystem& files, const std::string& directory);

  std::unordered_map<std::string, Directory> directories_;
  // A directory whose stat failed is read for the one question and not kept.
  Directory unstamped_;
};

}  // namespace sniplist
