// Remembers, per host directory, which entries each 8+3 name finds, so that a run creating
// thousands of area files does not read the whole directory again for every open. A directory
// is read again whenever its identity or modification time is not what the index last saw.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
  // byte order whose 8+3 form equals it. The caller has already tried the exact bytes.
  Found find(FileSystem& files, const std::string& directory, const std::string& component);

  struct All {
    std::vector<std::string> entries;  // in byte order
    bool listed = true;                // false when the directory could not be read
  };
  // Every entry of `directory` whose 8+3 form equals `component`: what a delete removes.
  All find_all(FileSystem& files, const std::string& directory, const std::string& component);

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

  static Stamp stamp_of(FileSystem& files, const std::string& directory);
  // The index of `directory` as it is now, read again if it changed; nullptr if unreadable.
  Directory* current(FileSystem& files, const std::string& directory);

  std::unordered_map<std::string, Directory> directories_;
};

}  // namespace sniplist
