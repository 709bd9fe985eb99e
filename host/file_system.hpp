// The host file system by path: the few calls the file channels need, each answering with a
// typed condition instead of errno. Paths here are host paths ("/home/u/FILES.LST"); the name
// rules and the case-insensitive lookup live above this seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sniplist {

enum class HostError {
  None,
  NotFound,        // the last component does not exist
  NoDirectory,     // a directory on the path is missing or is not a directory
  AccessDenied,    // refused for another reason (EACCES, EPERM)
  IsDirectory,     // a directory's name opened as a file
  Locked,          // another process holds a conflicting flock(2) or fcntl(2) lock
  NoSpace,         // the medium is full (ENOSPC, EDQUOT, a short write)
  TooLarge,        // the file may not grow: the file size limit (EFBIG)
  DirectoryFull,   // a file cannot be created: no room for another entry
  IsLink,          // a symbolic link where links are refused
  LinkLoop,        // too many symbolic links on the way (ELOOP): a link loop, nothing at its end
  WriteProtected,  // the medium is read-only (EROFS)
  Io,              // the medium failed (EIO)
  NoMedium,        // ENOMEDIUM
  MediumType,      // EMEDIUMTYPE
  NoDevice,        // ENXIO, ENODEV
  Exists,          // a file was to be made, and something stands under its name (EEXIST)
  FileLimit,       // no more open files for the process (EMFILE)
  SystemLimit,     // no more open files in the system (ENFILE)
  Other,
};

template <typename T>
struct HostResult {
  T value{};
  HostError error = HostError::None;
  bool ok() const { return error == HostError::None; }
};

enum class EntryKind { Missing, Regular, Directory, Other };

struct EntryInfo {
  EntryKind kind = EntryKind::Missing;  // of the link's target when the path is a link
  bool is_link = false;                 // the path itself is a symbolic link
  bool owner_writable = true;           // the mode has the owner write bit
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 1;  // hard links to the file: more than 1 when it has other names
  // Last modification, in nanoseconds: for a directory, when an entry was last added or removed.
  std::int64_t modified_ns = 0;
};

// The same file: both there, on the same device under the same inode.
inline bool same_file(const EntryInfo& a, const EntryInfo& b) {
  return a.kind != EntryKind::Missing && b.kind != EntryKind::Missing && a.device == b.device &&
         a.inode == b.inode;
}

enum class HostOpen {
  Read,  // an existing file, read only
  // Created when missing, else kept as it is; write only, positioned at the start. The caller
  // cuts the file to what it wrote (truncate), so a file rewritten with at least as many bytes
  // as it held is never emptied first: emptying a file costs the file system far more.
  Write,
  Append,  // created empty when missing, else kept; read and write, positioned at the start
  // Made here, write only; HostError::Exists when anything stands under the name (a link to
  // nothing too). No lock test: nobody else can have locked a file that did not exist.
  Create,
};

enum class HostLinks { Follow, Refuse };

using HostHandle = int;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process's current directory as an absolute host path, or nothing when it cannot be had.
  virtual std::optional<std::string> current_directory() = 0;
  // The entry names of a directory (without "." and ".."), in no particular order.
  virtual HostResult<std::vector<std::string>> list_directory(const std::string& path) = 0;
  // What the path names now; kind Missing when nothing is there (and only then: a path that
  // names nothing, or a directory on it that is missing or not a directory). Any other failure
  // to look is an error, never taken for "missing".
  virtual HostResult<EntryInfo> stat(const std::string& path) = 0;

  virtual HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) = 0;
  // Reads up to into.size() bytes; 0 at the end of the file.
  virtual HostResult<std::size_t> read(HostHandle handle, std::span<char> into) = 0;
  // Writes the bytes; the value is how many were stored (fewer means the medium is full).
  virtual HostResult<std::size_t> write(HostHandle handle, std::span<const char> bytes) = 0;
  virtual HostResult<std::uint64_t> size(HostHandle handle) = 0;
  virtual HostError seek(HostHandle handle, std::uint64_t offset) = 0;
  // Reading and writing at a given offset, the file's position left as it is (a file kept
  // open between uses is read and written from its first byte, with no seek). Every file system
  // says how: a seek and a read would move the position where the host's own call does not.
  virtual HostResult<std::size_t> read_at(HostHandle handle, std::span<char> into,
                                          std::uint64_t offset) = 0;
  virtual HostResult<std::size_t> write_at(HostHandle handle, std::span<const char> bytes,
                                           std::uint64_t offset) = 0;
  // Cuts an open file to `size` bytes.
  virtual HostError truncate(HostHandle handle, std::uint64_t size) = 0;
  // Identity of an open file (device, inode, links), for the same-file and link tests.
  virtual HostResult<EntryInfo> identify(HostHandle handle) = 0;
  virtual HostError close(HostHandle handle) = 0;
  virtual HostError remove(const std::string& path) = 0;
  // Whether read() and write() may run on helper threads of the program's while the other
  // calls go on on the main thread (each handle used by one thread at a time).
  virtual bool io_alongside() const { return false; }

  // Files prepared ahead of the pass, on helper threads, before they have a name. Where the
  // file system has none of this, each answers HostError::Other and the run writes every file
  // itself.
  // Whether the calls below may be tried at all (and run on helper threads beside the rest).
  virtual bool prepares_ahead() const { return false; }
  // A new regular file without a name in the directory `directory`, write only.
  virtual HostResult<HostHandle> create_unnamed(const std::string& directory) {
    (void)directory;
    return {-1, HostError::Other};
  }
  // Copies up to `count` bytes of `from` at `from_offset` to `to` at `to_offset`; the count
  // copied (0 at the end of `from`).
  virtual HostResult<std::size_t> copy_range(HostHandle from, std::uint64_t from_offset,
                                             HostHandle to, std::uint64_t to_offset,
                                             std::size_t count) {
    (void)from, (void)from_offset, (void)to, (void)to_offset, (void)count;
    return {0, HostError::Other};
  }
  // Gives the unnamed file its name `path`; HostError::Exists when anything stands there.
  virtual HostError link_unnamed(HostHandle handle, const std::string& path) {
    (void)handle, (void)path;
    return HostError::Other;
  }
  // The largest file the process may write (its file size limit); no limit: the largest value.
  virtual std::uint64_t file_size_limit() const { return UINT64_MAX; }
};

}  // namespace sniplist
