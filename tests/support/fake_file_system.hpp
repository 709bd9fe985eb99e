// An in-memory FileSystem for tests: directories, files with their bytes and mode, optional
// links, a settable current directory, a log of every call, and failures planted on demand.
// Every call, the test's own included, may come from any thread: one mutex guards it all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.hpp"

namespace sniplist {

class FakeFileSystem final : public FileSystem {
 public:
  enum class Call { Open, Read, Write, Remove, ListDirectory, Stat };

  FakeFileSystem();

  // Setting up. Paths are absolute host paths; missing parents are made as directories.
  void add_directory(const std::string& path);
  void add_file(const std::string& path, std::string bytes = {}, bool owner_writable = true);
  void add_link(const std::string& path, const std::string& target);
  // A second name for an existing file (a hard link).
  void add_hard_link(const std::string& path, const std::string& existing);
  void set_current_directory(std::optional<std::string> path);
  // Whether the program may read and write on helper threads over this fake; off unless a test
  // turns it on, so that most tests run on one thread.
  void set_io_alongside(bool alongside);
  // Whether files may be prepared ahead in unnamed files (off unless a test turns it on). Their
  // writes and copies are not counted among the writes; a write failure planted on a path
  // (fail(Call::Write, ...)) is met by every unnamed file in its directory too, as a full
  // medium is. A read failure planted on the Nth read of a file (fail_read) is met by every
  // read of it at an offset and every copy from it (the work ahead reads the listing that way):
  // the medium is bad there, wherever the pass is.
  void set_prepares_ahead(bool prepares);
  // Unnamed files made so far.
  int unnamed_made() const;

  // Failures. The Nth write (counted from 1 over all handles) stores `stored` bytes of what it
  // is given and reports `error` (None: a bare short write).
  void fail_write(int nth, HostError error, std::size_t stored = 0);
  // The Nth read (counted from 1) of a handle opened from `path` reads nothing and reports
  // `error`.
  void fail_read(const std::string& path, int nth, HostError error);
  // Every `call` on `path` (for Read and Write: on a handle opened from `path`) reports `error`;
  // None takes the planted failure away again.
  void fail(Call call, const std::string& path, HostError error);

  // Looking at the result.
  bool has(const std::string& path) const;
  std::string bytes(const std::string& path) const;  // of a file; empty when missing
  std::vector<std::string> log() const;
  int open_handles() const;
  int writes() const;

  // FileSystem.
  std::optional<std::string> current_directory() override;
  HostResult<std::vector<std::string>> list_directory(const std::string& path) override;
  HostResult<EntryInfo> stat(const std::string& path) override;
  HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) override;
  HostResult<std::size_t> read(HostHandle handle, std::span<char> into) override;
  HostResult<std::size_t> write(HostHandle handle, std::span<const char> bytes) override;
  HostResult<std::size_t> read_at(HostHandle handle, std::span<char> into,
                                  std::uint64_t offset) override;
  HostResult<std::size_t> write_at(HostHandle handle, std::span<const char> bytes,
                                   std::uint64_t offset) override;
  HostResult<std::uint64_t> size(HostHandle handle) override;
  HostError seek(HostHandle handle, std::uint64_t offset) override;
  HostError truncate(HostHandle handle, std::uint64_t size) override;
  HostResult<EntryInfo> identify(HostHandle handle) override;
  HostError close(HostHandle handle) override;
  HostError remove(const std::string& path) override;
  bool io_alongside() const override;
  bool prepares_ahead() const override;
  HostResult<HostHandle> create_unnamed(const std::string& directory) override;
  HostResult<std::size_t> copy_range(HostHandle from, std::uint64_t from_offset, HostHandle to,
                                     std::uint64_t to_offset, std::size_t count) override;
  HostError link_unnamed(HostHandle handle, const std::string& path) override;

 private:
  enum class Kind { File, Directory, Link };
  struct Node {
    Kind kind = Kind::File;
    std::string bytes;  // a file's content, or a link's target path
    bool owner_writable = true;
    std::int64_t modified = 0;  // a directory's: bumped whenever an entry comes or goes
  };
  struct Open {
    std::uint64_t inode = 0;
    std::string path;
    HostOpen how = HostOpen::Read;
    std::size_t position = 0;
    int reads = 0;
    bool unnamed = false;  // made by create_unnamed and not linked yet
  };

  static std::string parent_of(const std::string& path);
  // The inode a path names, links followed (`follow_last` for the last one); 0 when missing.
  std::uint64_t find(const std::string& path, bool follow_last = true) const;
  std::uint64_t make(const std::string& path, Node node);
  void make_directory(const std::string& path);
  std::uint64_t links_of(std::uint64_t inode) const;
  std::optional<HostError> planted(Call call, const std::string& path) const;
  // A read or a write at `position` of the file, as every read and write goes (planted
  // failures, the counts, the log), with mutex_ held; the handle's own position is the caller's.
  HostResult<std::size_t> read_from(Open& open, std::span<char> into, std::size_t position);
  HostResult<std::size_t> write_to(Open& open, std::span<const char> bytes, std::size_t position);
  void record(std::string line) { log_.push_back(std::move(line)); }
  // A write failure planted on a path in `directory`, for the unnamed files made there.
  std::optional<HostError> planted_in_directory(const std::string& directory) const;
  // Whether a read failure is planted on `path`.
  bool read_failure_planted(const std::string& path) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t> entries_;  // path to inode
  std::map<std::uint64_t, Node> nodes_;
  std::map<HostHandle, Open> handles_;
  std::map<std::pair<Call, std::string>, HostError> planted_;
  std::optional<std::string> current_ = "/";
  void touch_parent(const std::string& path);

  std::uint64_t next_inode_ = 1;
  std::int64_t clock_ = 0;
  HostHandle next_handle_ = 3;
  int writes_ = 0;
  int failing_write_ = 0;
  HostError failing_write_error_ = HostError::None;
  std::size_t failing_write_stored_ = 0;
  std::string failing_read_path_;
  int failing_read_ = 0;
  HostError failing_read_error_ = HostError::None;
  bool io_alongside_ = false;
  bool prepares_ahead_ = false;
  int unnamed_made_ = 0;
  std::vector<std::string> log_;
};

}  // namespace sniplist
