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
#include "files/channel_writer.hpp"
#include "files/host_lookup.hpp"
#include "files/kept_file.hpp"
#include "files/open_mode.hpp"
#include "files/read_channel.hpp"
#include "files/uncleared_buffer.hpp"
#include "files/unique_handle.hpp"
#include "files/write_behind_on_demand.hpp"
#include "host/file_system.hpp"

namespace sniplist {

// Whose name it is (NameOwner) decides, besides the lookup, what may stand under it. The
// program's own files are never written through a link: a symbolic link under their name is
// refused, and so is writing a file of their name that has other hard links (a file opened for
// appending may still be read and closed, which is how an old area file is cleared away before
// its name is deleted). The listing, a user's name, may be a link.

class FileChannels {
 public:
  static constexpr int kChannels = 255;

  explicit FileChannels(FileSystem& files);
  // Closes whatever is still open, quietly; the run's own ends close explicitly first.
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  void open(std::string_view name, int channel, OpenMode mode, NameOwner owner = NameOwner::Program,
            CallSite site = CallSite::here());
  // Opening one of the program's own files for writing with a file prepared ahead (unnamed,
  // see WorkAhead) that holds `size` bytes: every step and refusal of open(), but where the
  // open would make the file, `prepared` is given the name instead and becomes the channel's.
  // False, with nothing changed and `prepared` still the caller's, when it cannot be (something
  // stands under the name, or the system refuses the name): the caller drops the work ahead and
  // opens the file as usual, which meets what stands there as it always does.
  bool open_prepared(std::string_view name, int channel, UniqueHandle& prepared, std::uint64_t size,
                     CallSite site = CallSite::here());
  // The channel's prepared file keeps only its first `count` bytes.
  void cut_prepared(int channel, std::uint64_t count, CallSite site = CallSite::here());
  // The file system the channels work on.
  FileSystem& file_system() { return files_; }
  // The bytes, then CR LF. "Bad file mode" on a channel open for reading.
  void write_line(int channel, std::string_view text, CallSite site = CallSite::here());
  // Whole lines that already end in CR LF, written as they stand.
  void write_lines(int channel, std::string_view lines, CallSite site = CallSite::here());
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
  // Deletes every ordinary file that matches (wildcards allowed); "File not found" when none.
  void remove(std::string_view name, NameOwner owner = NameOwner::User,
              CallSite site = CallSite::here());
  // Deletes the program's own file of that name in every spelling, if there is one: only
  // that nothing is there is taken as nothing to do; every other doubt is a failure.
  void remove_own(std::string_view name, CallSite site = CallSite::here());
  // Whether anything stands under the name now: a file, a directory, a link (one to nothing
  // too). False, not a failure, when the name breaks the rules or its directory is missing:
  // the open that follows reports those. A stat that fails otherwise is a failure here, with
  // the text an append of the name would get, never an answer.
  bool exists(std::string_view name, NameOwner owner, CallSite site = CallSite::here());
  // Whether no entry stands under the name, in a directory that is there. A failure, not an
  // answer, when the name breaks the rules or a directory on its path is missing (what an open
  // of it would report), and when a stat fails otherwise, as for exists().
  bool finds_no_entry(std::string_view name, NameOwner owner, CallSite site = CallSite::here());
  // Whether the name is a symbolic link to nothing: opening it to write would create the file
  // at the link's far end. Fails as exists() does.
  bool is_dangling_link(std::string_view name, NameOwner owner, CallSite site = CallSite::here());
  // The file of that name, one of the program's own, is kept open between its uses (KeptFile).
  void keep_open_between_uses(std::string_view name) { kept_.keep(name); }
  // Whether the run has opened that file for writing: a run that ends by a signal removes what
  // it wrote there.
  bool has_written_kept() const { return kept_.written_this_run(); }
  // After a failure, before the channels are closed: the program's own file that was being
  // written (a write to it failed, or it is still open for writing), which is incomplete; empty
  // when there is none.
  std::string incomplete_file() const;
  // Whether the file the run wrote under the name kept open between uses is still there under
  // that name: left behind by a run that did not get to its clean-up.
  bool kept_left_behind() { return kept_.left_behind(); }
  // The listing's name as the user typed it, before upper-casing: a user's name given to the
  // operations here that is this one upper-cased is looked up by these bytes, so that of
  // files.lst and FILES.LST the one typed is the one found.
  void name_typed_as(std::string_view typed) { lookup_.name_typed_as(typed); }
  // The entry that the last open of a user's name found (its own bytes) and how the lookup
  // picked it: what a run tells about the listing it split.
  struct UserEntry {
    std::string entry;
    Pick pick;
  };
  const std::optional<UserEntry>& user_entry() const { return user_entry_; }
  // Waits for the writes made behind the pass; the failure of one that failed, raised nowhere
  // yet (it happened before whatever failed since, so it is the run's failure).
  std::optional<Failure> written_out();

 private:
  struct Channel;
  Channel& open_channel(int channel);
  void check_not_open_elsewhere(const std::string& path, const EntryInfo& info, int except);
  // Every public step starts here: the writes behind the pass are settled first (they were
  // made before this step, so a failure of theirs is the run's), then `body` runs as the step
  // at `site`.
  template <typename Body>
  decltype(auto) step(CallSite site, Body&& body);
  // The same for another line to the channel `more_lines_to`: its own writes stay out.
  template <typename Body>
  decltype(auto) step(CallSite site, int more_lines_to, Body&& body);
  // The same, with a failure raised in `body` naming the file `name`.
  template <typename Body>
  decltype(auto) step_on(std::string_view name, CallSite site, Body&& body);
  // Runs `write` on the channel's writer: after one that gave up, the channel is freed and the
  // failure names its file.
  template <typename Write>
  void through_writer(int channel, Channel& open, Write&& write);
  // Notes whether the channel's writes are out behind the pass; frees it when its writer gave up.
  void after_write(int channel, const ChannelWriter& writer);
  // Frees the channel, keeping its write buffer for the next one.
  void release(int channel);
  // The steps of an open, in their order.
  struct Target {
    std::string path;  // the host path the name finds
    EntryInfo info;    // what is there now (kind Missing: the open creates it)
  };
  // The bodies of the public steps are named with _here: they run inside step(), which has
  // settled the writes behind and makes a failure the calling step's.
  void open_here(std::string_view name, int channel, OpenMode mode, NameOwner owner);
  void check_free(int channel) const;
  // The file just opened becomes the channel's (its writer's or reader's), once the tests on the
  // open file itself have passed; `keeps`: it is the file kept open between uses.
  void adopt_opened(int channel, std::string_view name, std::string path, OpenMode mode,
                    NameOwner owner, UniqueHandle handle, bool keeps, bool made_empty = false);
  bool open_prepared_here(std::string_view name, int channel, UniqueHandle& prepared,
                          std::uint64_t size);
  Target look_up(const FullName& full, OpenMode mode, NameOwner owner);
  // Writing and appending: the refusals made before the file is touched at all.
  void refuse_change(const Target& target, NameOwner owner, int channel);
  // The first attempt at an open may make a missing file of ours as a new one, and comes back
  // with an empty handle when the system contradicts the lookup (a file was made meanwhile, or
  // there is none under the bytes of one to be read). Another attempt, after the directory was
  // looked at again, takes whatever the open meets as its answer.
  enum class Attempt { First, Again };
  UniqueHandle open_target(const Target& target, OpenMode mode, NameOwner owner, Attempt attempt);
  // After the create of one of our own files met a file made since the directory was read:
  // that file cleared away as an old one of that name, and ours made with O_EXCL; `target` is
  // where it was made.
  UniqueHandle create_anew(std::string_view name, int channel, Target& target);
  // Appending: to the first 0x1A among the file's last bytes, else to its end.
  HostError move_to_text_end(HostHandle handle);
  void write_here(int channel, std::string_view text, LineEnd line_end, CallSite site);
  // Before any step but another line to the file written behind: its writes are done, or the
  // step that handed over a failed one fails now.
  void settle_writes();
  void close_here(int channel);
  void close_all_here();
  enum class IfNone { Fails, Accepted };
  void remove_here(std::string_view name, NameOwner owner, IfNone if_none);
  // Whether a match of one of our own names at `path` is ours to delete: never the listing;
  // under the kept name, only the file the run wrote there.
  bool ours_to_remove(const std::string& path, const EntryInfo& info) const;

  // A channel on the file kept open between uses takes its parked handle, when there is one.
  bool take_kept(int channel, std::string_view name, OpenMode mode);

  FileSystem& files_;
  HostLookup lookup_;
  KeptFile kept_;
  // Every user's file the run opened (the listing), by device and inode.
  std::vector<EntryInfo> user_files_;
  // The first of our files whose write failed, which it leaves incomplete.
  std::string cut_short_;
  // What the last open of a user's name found (user_entry()).
  std::optional<UserEntry> user_entry_;
  UnclearedBuffer spare_buffer_;
  // Every slot starts empty. No "{}": with it clang wants ~Channel, unknown in this header.
  std::array<std::unique_ptr<Channel>, kChannels + 1> channels_;
  // No channel above this one has been opened: the searches of the open channels stop there.
  int highest_used_ = 0;
  WriteBehindOnDemand behind_;
};

}  // namespace sniplist
