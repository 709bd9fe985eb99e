// Remembers, per host directory, which entries each 8+3 name finds, so that a run creating
// thousands of area files neither reads the directory nor asks about a name again for every
// open. A directory is read once, at its first question, and then kept current from the run's
// own creations and removals; only when the system contradicts it (a file to be made is there
// already, a file to be opened is gone) is it forgotten, and read again at the next question.
// Another program changing the directory meanwhile races with the run: the program's own names
// are made with O_EXCL and opened with O_NOFOLLOW, so nothing of another's is written over.
#pragma once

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

  // The entry that `component` (an upper-case 8+3 name) finds in `directory`: the one with
  // exactly its bytes, else the first in byte order whose 8+3 form equals it, or for the
  // program's own names the first that spells it.
  Found find(FileSystem& files, const std::string& directory, const std::string& component,
             NameOwner owner = NameOwner::User);

  struct All {
    std::vector<std::string> entries;  // in byte order
    bool listed = true;                // false when the directory could not be read
  };
  // Every entry of `directory` that `component` finds, as for find: what a delete removes.
  All find_all(FileSystem& files, const std::string& directory, const std::string& component,
               NameOwner owner = NameOwner::User);

  // The program's own changes, so that the index stays what the directory holds.
  void note_created(const std::string& directory, const std::string& entry);
  void note_removed(const std::string& directory, const std::string& entry);
  // The system has contradicted the index: the directory is read again at its next question.
  void forget(const std::string& directory);
  void forget_all();

 private:
  struct Directory {
    // 8+3 form to the entries that have it, in byte order (nearly always just one).
    std::unordered_map<std::string, std::vector<std::string>> entries;
  };

  // The index of `directory`, read at its first question; nullptr if it cannot be read.
  Directory* current(FileSystem& files, const std::string& directory);

  std::unordered_map<std::string, Directory> directories_;
};

}  // namespace sniplist
