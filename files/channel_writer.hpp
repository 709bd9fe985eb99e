// One written channel's way to its file: the buffer its lines go into, and how that is written
// out -- at once, straight from the caller's memory for a long text, or behind the pass on the
// run's writing thread. After a write that failed the writer gives up: the file keeps what the
// medium took and nothing of what it held before, it is closed, and nothing more is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "files/uncleared_buffer.hpp"
#include "files/unique_handle.hpp"
#include "files/write_behind.hpp"
#include "files/write_behind_on_demand.hpp"
#include "format/line_end.hpp"
#include "host/file_system.hpp"

namespace sniplist {

class ChannelWriter {
 public:
  // Large enough that a split of a big listing costs few system calls per megabyte.
  static constexpr std::size_t kBufferSize = 512 * 1024;
  // A text this long goes to the file from the caller's memory, not through the buffer.
  static constexpr std::size_t kDirectWriteSize = 64 * 1024;

  // Writes through `handle`, which the writer owns: closed when it gives up or closes, or
  // handed back for the file kept open between uses. `cut_from`: the size the file had when it was
  // opened for writing (an existing file is not emptied at the open, it is cut to what was written
  // at the close). `may_go_behind`: the file is written from its start, so its full buffers may be
  // written behind the pass.
  ChannelWriter(FileSystem& files, UniqueHandle handle, std::uint64_t cut_from, bool may_go_behind,
                WriteBehindOnDemand& behind);
  ChannelWriter(const ChannelWriter&) = delete;
  ChannelWriter& operator=(const ChannelWriter&) = delete;

  // The file kept open between uses: written at offsets from its first byte, never behind.
  void write_at_offsets();

  // The buffer is taken at the first write and handed on from channel to channel.
  bool has_buffer() const { return !buffer_.empty(); }
  void take_buffer(UnclearedBuffer buffer) { buffer_ = std::move(buffer); }
  UnclearedBuffer give_back_buffer() { return std::move(buffer_); }

  // The bytes, then CR LF.
  void write_line(std::string_view text, CallSite site) { write(text, LineEnd::Yes, site); }
  // Whole lines, CR LF and all: the bytes as they stand.
  void write_lines(std::string_view lines, CallSite site) { write(lines, LineEnd::No, site); }
  // Writes out what the buffer holds.
  void flush();
  // Whether buffers handed to the writing thread wait to be settled.
  bool has_writes_out() const { return out_; }
  // Waits for the writes behind the pass; one that failed fails here, as the failure of the
  // step that handed its bytes over.
  void settle();
  // The file kept open: cut to what was written, when it held more.
  void cut_to_written();
  // Cuts as above and closes the file; the first error.
  HostError close();
  // The file kept open, after cut_to_written: its handle, for the next channel on it.
  UniqueHandle hand_back() { return std::move(handle_); }

  // A file prepared ahead: `count` bytes stand in it already, written beside this writer; the
  // next write goes after them.
  void stored_elsewhere(std::uint64_t count);
  // The same file keeps only its first `count` bytes.
  void keep_first(std::uint64_t count);

  std::uint64_t written() const { return written_; }
  // Whether a write failed: the file is closed, and the writer is done.
  bool given_up() const { return given_up_; }

 private:
  void write(std::string_view text, LineEnd line_end, CallSite site);
  void write_out(std::string_view bytes);
  // A full buffer goes to the writing thread.
  void hand_over(CallSite site);
  Failure give_up(HostError error);

  FileSystem& files_;
  UniqueHandle handle_;
  WriteBehindOnDemand& behind_;
  UnclearedBuffer buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;  // bytes stored in the file through this writer
  std::uint64_t cut_from_;
  bool may_go_behind_;
  bool at_offsets_ = false;
  bool out_ = false;
  bool given_up_ = false;
};

}  // namespace sniplist
