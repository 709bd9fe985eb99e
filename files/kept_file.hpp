// The one file of the run that is kept open between its uses (the scratch file, written and
// read back for every area): its handles parked while no channel has it open, one for each
// mode, what the run wrote there, and whether the run wrote it at all. A channel takes a parked
// handle at its open and gives it back at its close; the file's deletion and the end of the
// run forget it, closing what is parked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "files/open_mode.hpp"
#include "files/unique_handle.hpp"
#include "format/line_end.hpp"
#include "host/file_system.hpp"

namespace sniplist {

class KeptFile {
 public:
  explicit KeptFile(FileSystem& files) : files_(files) {}
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // The file of that name, one of the program's own, is tested (mode, links, locks) at its first
  // open in each mode and then kept open between its uses until it is deleted or every channel
  // is closed: written and read from its first byte, cut only when it held more.
  void keep(std::string_view name) { name_ = name; }
  const std::string& name() const { return name_; }
  // Whether an open of `name` in `mode` is one of the kept file's (appending never is).
  bool is_kept(std::string_view name, OpenMode mode) const {
    return mode != OpenMode::Append && !name_.empty() && name == name_;
  }

  // An open file of it, parked while no channel has it open.
  struct Parked {
    std::string path;
    EntryInfo identity;
    UniqueHandle handle;
    std::uint64_t size = 0;  // what the file holds (writing)
  };
  // The handle parked for `mode`, taken out; nothing when there is none.
  std::optional<Parked> take(OpenMode mode) {
    std::optional<Parked>& slot = parked_[slot_of(mode)];
    if (!slot) {
      return std::nullopt;
    }
    return std::exchange(slot, std::nullopt);
  }
  // A channel's close: the handle waits for the next open in `mode`.
  void give_back(OpenMode mode, Parked parked) {
    if (!parked_[1 - slot_of(mode)]) {
      older_ = mode;
    }
    parked_[slot_of(mode)].emplace(std::move(parked));
  }
  // Whether a handle parked here is open on `path`.
  bool holds(std::string_view path) const;
  // Closes the parked handles (before their file is deleted, and at the end) and forgets what
  // the file holds; the first error.
  HostError forget();

  // Whether the run has opened the file for writing: a run that ends by a signal removes what
  // it wrote there.
  bool written_this_run() const { return written_this_run_; }
  // A channel is about to open the file for writing: what it holds is not known from here on.
  void will_write() { bytes_known_ = false; }
  // A channel is now open on it for writing, with nothing written through it yet.
  void writer_opened();
  // An open of the file for writing at `path` has made it this run.
  void note_written_this_run(std::string path);
  // Whether `path` is where the run wrote the file, and the file there is known to be another
  // one than the run wrote (its handle closed and something else under the name since):
  // the clean-up spares what is not the run's.
  bool wrote_at(std::string_view path) const { return written_this_run_ && path == written_.path; }
  // The file the run wrote there, by device and inode: known once its handle is closed.
  const std::optional<EntryInfo>& written_identity() const { return written_.identity; }
  // The run deleted what it wrote under the name.
  void note_removed(std::string_view path);
  // Whether the file the run wrote under the name is still there under that name: left behind
  // by a run that did not get to its clean-up.
  bool left_behind();
  // Bytes written through the channel open on it for writing, while they are few.
  void note_written(std::string_view text, LineEnd line_end) {
    if (writing_known_) {
      hold_written(text, line_end);
    }
  }
  // That channel's close: flushed and cut to what was written, the file holds these bytes.
  void finish_writing();
  // What the file holds, as the run itself wrote it from its first byte: known from the close
  // of such a write until the file is next opened for writing or forgotten. Reading it back
  // then needs no read of the file.
  const std::string* known_bytes() const { return bytes_known_ ? &bytes_ : nullptr; }

 private:
  // One parked handle for reading, one for writing.
  static std::size_t slot_of(OpenMode mode) { return mode == OpenMode::Read ? 0 : 1; }
  void hold_written(std::string_view text, LineEnd line_end);

  FileSystem& files_;
  std::string name_;
  std::array<std::optional<Parked>, 2> parked_;
  // The mode whose handle was given back first: the handles are closed in that order.
  OpenMode older_ = OpenMode::Read;
  bool written_this_run_ = false;
  // The file the run wrote under the name: where, its device and inode (known once its handle
  // is closed), and whether the run has removed it.
  struct Written {
    std::string path;
    std::optional<EntryInfo> identity;
    bool removed = false;
  };
  Written written_;
  std::string bytes_;
  bool bytes_known_ = false;
  // What the open writing channel has written, and whether it is still few enough to hold.
  std::string writing_;
  bool writing_known_ = true;
};

}  // namespace sniplist
