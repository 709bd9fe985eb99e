// The buffered bytes of a file open for reading on a channel, read strictly forward, plus the
// end-of-data flag that the text rules set. The text rules themselves are the reader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/cache_line.hpp"
#include "files/read_ahead.hpp"
#include "files/uncleared_buffer.hpp"
#include "files/unique_handle.hpp"
#include "host/file_system.hpp"

namespace sniplist {

class ReadChannel {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // The reader owns `handle`: closed when the reader goes, after its read-ahead has stopped.
  ReadChannel(FileSystem& files, UniqueHandle handle);
  // Reads the file from `offset` on without moving its position (a file kept open between
  // uses is read from its first byte each time, with no seek); never read ahead.
  ReadChannel(FileSystem& files, UniqueHandle handle, std::uint64_t offset);
  // Gives `known` as the bytes of the file from its first byte, without asking the file: the
  // run wrote them itself (a file kept open between uses, read back after each write).
  ReadChannel(FileSystem& files, UniqueHandle handle, std::string known);
  ~ReadChannel();
  ReadChannel(ReadChannel&&) noexcept;
  ReadChannel& operator=(ReadChannel&&) = delete;

  // Bytes read from the file and not yet consumed; valid until the next fill() or consume().
  std::string_view buffered() const { return {data_ + begin_, end_ - begin_}; }
  void consume(std::size_t count) { begin_ += count; }
  // Reads the next block after the unconsumed bytes (which stay in order, possibly moved).
  // Returns false when the file has no more bytes. A read error throws its Failure.
  bool fill();

  // Where in the file the unconsumed bytes begin (a channel read from the file's position,
  // which starts at its first byte).
  std::uint64_t position() const { return received_ - (end_ - begin_); }
  // Goes on reading at `offset`, at or after position(): the bytes before it are passed over
  // unread. Throws the Failure of a seek that fails.
  void skip_to(std::uint64_t offset);
  // The open file, for reading at offsets beside the channel (each use by one thread at a time).
  HostHandle handle() const { return handle_.get(); }
  // Stops reading ahead and hands the handle on: to be closed with its answer seen, or kept
  // open for the next channel on the file.
  UniqueHandle hand_back();

  // Set by the text rules the first time they meet the end of data; cleared only by closing.
  bool end_of_data = false;

 private:
  bool fill_from_ahead();
  // After the first whole block of a large regular file: the rest is read ahead.
  void start_reading_ahead();

  FileSystem& files_;
  UniqueHandle handle_;
  UnclearedBuffer buffer_;
  // The bytes given instead of the file's (the third constructor); the first fill() gives them.
  std::optional<std::string> known_;
  // Where buffered() starts counting: the buffer, or a block of the read-ahead.
  const char* data_ = nullptr;
  std::unique_ptr<ReadAhead> ahead_;
  bool in_block_ = false;  // data_ lies in a block taken from ahead_
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool physical_end_ = false;
  bool small_ = true;        // no read has filled the buffer yet
  bool positioned_ = false;  // read at offset_, not at the file's position
  std::uint64_t offset_ = 0;
  std::uint64_t received_ = 0;  // bytes taken from the file up to end_
};

}  // namespace sniplist
