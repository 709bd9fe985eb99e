// The numbered file channels 1-255: open for reading, writing or appending, write a line,
// close, close all, delete by name. Every name goes through the name rules; every refusal ends
// the run with its Failure, which names the calling step (the defaulted CallSite).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "files/file_names.hpp"
#include "files/read_channel.hpp"
#include "host/file_system.hpp"

namespace sniplist {

enum class OpenMode { Read, Write, Append };

// Whether a symbolic link may stand where the name points. The program's own files refuse
// links, so a link planted under their name cannot redirect a write; the listing may be one.
enum class LinkRule { Follow, Refuse };

class FileChannels {
 public:
  static constexpr int kChannels = 255;

  explicit FileChannels(FileSystem& files);
  // Closes whatever is still open, quietly; the run's own ends close explicitly first.
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  void open(std::string_view name, int channel, OpenMode mode, LinkRule links = LinkRule::Refuse,
            CallSite site = CallSite::here());
  // The bytes, then CR LF. "Bad file mode" on a channel open for reading.
  void write_line(int channel, std::string_view text, CallSite site = CallSite::here());
  // The number text, then CR LF.
  void write_number_line(int channel, float value, CallSite site = CallSite::here());
  // The reading side of a channel open for reading ("Bad file mode" otherwise).
  ReadChannel& reader(int channel, CallSite site = CallSite::here());
  // Writes out what the channel's buffer holds; the channel stays open.
  void flush(int channel, CallSite site = CallSite::here());
  // Writes out the buffer, then closes. A channel that is not open: nothing happens.
  void close(int channel, CallSite site = CallSite::here());
  void close_all(CallSite site = CallSite::here());
  bool is_open(int channel) const;
  // Deletes every ordinary file that matches (wildcards allowed).
  void remove(std::string_view name, CallSite site = CallSite::here());
  // Whether the name names an existing file now. False, not a failure, when the name breaks
  // the rules or its directory is missing: the open that follows reports those.
  bool exists(std::string_view name);
  // Whether the name is a symbolic link to nothing: opening it to write would create the file
  // at the link's far end.
  bool is_dangling_link(std::string_view name);

 private:
  struct Channel;
  // What the name finds on the host; nothing when it finds no entry or breaks the rules.
  std::optional<EntryInfo> entry_of(std::string_view name);
  Channel& open_channel(int channel);
  void check_not_open_elsewhere(const std::string& path, const EntryInfo& info, int except);
  void flush(int channel, Channel& open);
  // Writes bytes to the file; a short write gives up the channel and fails with its text.
  void write_out(int channel, Channel& open, std::string_view bytes);
  // Frees the channel, keeping its write buffer for the next one.
  void release(int channel);
  void open_here(std::string_view name, int channel, OpenMode mode, LinkRule links);
  void write_line_here(int channel, std::string_view text);
  void close_here(int channel);
  void close_all_here();
  void remove_here(std::string_view name);

  FileSystem& files_;
  DirectoryIndex index_;
  std::vector<char> spare_buffer_;
  // Every slot starts empty. No "{}": with it clang wants ~Channel, unknown in this header.
  std::array<std::unique_ptr<Channel>, kChannels + 1> channels_;
};

}  // namespace sniplist
