#include "files/file_channels.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "console/number_text.hpp"
#include "failure/failure.hpp"
#include "files/file_names.hpp"
#include "files/medium_failure.hpp"
#include "host/path_text.hpp"

namespace sniplist {
namespace {

// A 0x1A among the last bytes of a file opened for appending marks where the text ends.
constexpr std::size_t kEndMarkWindow = 128;
constexpr char kEndMark = '\x1A';

// The most bytes of the kept file that are held to be read back without reading the file.
constexpr std::size_t kKnownBytesLimit = 256;

// A file's name as the user finds it in the directory: the program's own names are written
// upper-cased, as the name rules make every name.
std::string shown_name(std::string_view name) { return upper_ascii(name); }

// Runs a step on the file `name`: a failure raised in it names that file.
template <typename Step>
decltype(auto) on_file(std::string_view name, Step&& step) {
  try {
    return step();
  } catch (Failure& failure) {
    failure.about(shown_name(name));
    throw;
  }
}

bool valid_channel(int channel) { return channel >= 1 && channel <= FileChannels::kChannels; }

bool read_only(const EntryInfo& info) {
  return info.kind == EntryKind::Regular && !info.owner_writable;
}

}  // namespace

struct FileChannels::Channel {
  OpenMode mode = OpenMode::Read;
  std::string name;  // as the user finds it (shown_name), for the diagnostic
  std::string path;
  EntryInfo identity;  // device and inode of the open file
  // Declared before `reader`, so destroyed after it: the reader's read-ahead thread is joined
  // before this closes the descriptor it reads. Keep the order.
  UniqueHandle handle;
  // One of the program's own files with other hard links: opened only to be closed again and
  // deleted (the old area file cleared away); nothing may be written through it.
  bool linked_elsewhere = false;
  std::optional<ChannelWriter> writer;  // writing and appending only; writes through `handle`
  std::optional<ReadChannel> reader;    // reading only
  // The file kept open between uses: read and written at offsets from its first byte, never
  // behind the pass, and given back instead of closed.
  bool kept = false;
  // Writing the kept file: every byte written through this channel, while they are few.
  std::string written;
  bool written_known = true;
};

struct FileChannels::Kept {
  OpenMode mode = OpenMode::Read;
  std::string path;
  EntryInfo identity;
  UniqueHandle handle;
  std::uint64_t size = 0;  // what the file holds (writing)
};

FileChannels::FileChannels(FileSystem& files) : files_(files), behind_(files) {}

FileChannels::~FileChannels() {
  for (int channel = 1; channel <= kChannels; ++channel) {
    if (!channels_[static_cast<std::size_t>(channel)]) {
      continue;
    }
    try {
      close(channel);
    } catch (...) {
      // Closing at the end of a run that already failed: nothing more can be reported.
    }
  }
}

void FileChannels::name_typed_as(std::string_view typed) {
  typed_name_ = typed;
  typed_name_upper_ = shown_name(typed);
}

std::string_view FileChannels::as_typed(std::string_view name, NameOwner owner) const {
  return owner == NameOwner::User && !typed_name_.empty() && name == typed_name_upper_
             ? std::string_view(typed_name_)
             : name;
}

const FullName& FileChannels::full_name(std::string_view name, NameOwner owner, NameUse use) {
  const std::string_view typed = as_typed(name, owner);
  if (!last_name_ || last_name_->use != use || last_name_->typed != typed) {
    // The rules may throw: nothing is kept then.
    FullName full = apply_name_rules(typed, use, files_);
    last_name_ = LastName{std::string(typed), use, std::move(full)};
  }
  return last_name_->full;
}

template <typename Body>
decltype(auto) FileChannels::step(CallSite site, int more_lines_to, Body&& body) {
  if (more_lines_to == 0 || more_lines_to != behind_channel_) {
    settle_writes();
  }
  return as_step(site, std::forward<Body>(body));
}

template <typename Body>
decltype(auto) FileChannels::step(CallSite site, Body&& body) {
  return step(site, 0, std::forward<Body>(body));
}

template <typename Body>
decltype(auto) FileChannels::step_on(std::string_view name, CallSite site, Body&& body) {
  return step(site, [&]() -> decltype(auto) { return on_file(name, body); });
}

void FileChannels::open(std::string_view name, int channel, OpenMode mode, NameOwner owner,
                        CallSite site) {
  step_on(name, site, [&] { open_here(name, channel, mode, owner); });
}

void FileChannels::keep_open_between_uses(std::string_view name) { kept_name_ = name; }

bool FileChannels::take_kept(int channel, std::string_view name, OpenMode mode) {
  const auto kept =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.mode == mode; });
  if (kept == kept_.end()) {
    return false;
  }
  auto open = std::make_unique<Channel>();
  open->mode = mode;
  open->name = shown_name(name);
  open->path = std::move(kept->path);
  open->identity = kept->identity;
  open->kept = true;
  open->handle = std::move(kept->handle);
  if (mode == OpenMode::Read) {
    if (kept_bytes_known_) {
      open->reader.emplace(files_, open->handle.get(), kept_bytes_);
    } else {
      open->reader.emplace(files_, open->handle.get(), 0);
    }
  } else {
    open->writer.emplace(files_, open->handle, kept->size, false, behind_);
    open->writer->write_at_offsets();
  }
  kept_.erase(kept);
  channels_[static_cast<std::size_t>(channel)] = std::move(open);
  highest_used_ = std::max(highest_used_, channel);
  return true;
}

void FileChannels::mark_kept(int channel) {
  Channel& open = *channels_[static_cast<std::size_t>(channel)];
  open.kept = true;
  if (open.reader) {
    open.reader.emplace(files_, open.handle.get(), 0);
  }
  if (open.writer) {
    open.writer->write_at_offsets();
  }
}

void FileChannels::keep(Channel& open, std::uint64_t size) {
  Kept kept;
  kept.mode = open.mode;
  kept.path = std::move(open.path);
  kept.identity = open.identity;
  kept.handle = std::move(open.handle);
  kept.size = size;
  kept_.push_back(std::move(kept));
}

HostError FileChannels::close_kept() {
  kept_bytes_known_ = false;
  HostError first = HostError::None;
  for (Kept& kept : kept_) {
    const HostError closed = files_.close(kept.handle.release());
    if (first == HostError::None) {
      first = closed;
    }
  }
  kept_.clear();
  return first;
}

void FileChannels::open_here(std::string_view name, int channel, OpenMode mode, NameOwner owner) {
  check_free(channel);
  const bool keeps = owner == NameOwner::Program && mode != OpenMode::Append &&
                     !kept_name_.empty() && name == kept_name_;
  if (keeps && mode == OpenMode::Write) {
    kept_bytes_known_ = false;  // written anew from here on
  }
  if (keeps && take_kept(channel, name, mode)) {
    return;
  }
  // Valid until the next full_name, which nothing below asks.
  const FullName& full = full_name(name, owner, NameUse::Open);
  if (mode == OpenMode::Read && owner == NameOwner::Program) {
    // Nearly always there under its own bytes, which win any lookup: a stat would only say so.
    // Anything else (nothing there, a link, a directory, a refusal) takes the lookup below,
    // and meets its answer there.
    if (std::optional<std::string> path = own_bytes_path(full)) {
      const HostResult<HostHandle> opened = files_.open(*path, HostOpen::Read, HostLinks::Refuse);
      if (opened.ok()) {
        keep_open(channel, name, std::move(*path), mode, owner, UniqueHandle(files_, opened.value));
        if (keeps) {
          mark_kept(channel);
        }
        return;
      }
    }
  }
  Target target = look_up(full, mode, owner);
  if (mode != OpenMode::Read) {
    refuse_change(target, owner, channel);
  }
  UniqueHandle handle = open_target(target, mode, owner, Fresh::Allowed);
  if (handle.get() < 0) {
    // Another program made a file of that name since the directory was read: open what is
    // there now, as if it had been there all along.
    index_.forget(parent_path(target.path));
    target = look_up(full, mode, owner);
    if (mode != OpenMode::Read) {
      refuse_change(target, owner, channel);
    }
    handle = open_target(target, mode, owner, Fresh::Refused);
  }
  keep_open(channel, name, std::move(target.path), mode, owner, std::move(handle));
  if (keeps) {
    mark_kept(channel);
    if (mode == OpenMode::Write) {
      wrote_kept_ = true;
    }
  }
}

void FileChannels::keep_open(int channel, std::string_view name, std::string path, OpenMode mode,
                             NameOwner owner, UniqueHandle handle) {
  const HostResult<EntryInfo> identity = files_.identify(handle.get());
  if (!identity.ok()) {
    throw host_failure(open_failure(mode, identity.error), identity.error);
  }
  // Asked of the open file, so a link made after the lookup counts too. Writing would change
  // the other names' file as well; the open itself has changed nothing.
  const bool linked_elsewhere =
      owner == NameOwner::Program && mode != OpenMode::Read && identity.value.links > 1;
  if (linked_elsewhere && mode == OpenMode::Write) {
    throw Failure(FailureNumber::PathFileAccessError);
  }

  auto open = std::make_unique<Channel>();
  open->mode = mode;
  open->name = shown_name(name);
  open->path = std::move(path);
  open->identity = identity.value;
  open->linked_elsewhere = linked_elsewhere;
  std::uint64_t cut_from = 0;
  if (mode == OpenMode::Write) {
    const HostResult<std::uint64_t> size = files_.size(handle.get());
    if (!size.ok()) {
      throw host_failure(open_failure(mode, size.error), size.error);
    }
    cut_from = size.value;
  }
  if (mode == OpenMode::Append) {
    const HostError error = move_to_text_end(handle.get());
    if (error != HostError::None) {
      throw host_failure(open_failure(mode, error), error);
    }
  }
  if (mode == OpenMode::Read) {
    open->reader.emplace(files_, handle.get());
  }
  open->handle = std::move(handle);
  if (mode != OpenMode::Read) {
    open->writer.emplace(files_, open->handle, cut_from, mode == OpenMode::Write, behind_);
  }
  channels_[static_cast<std::size_t>(channel)] = std::move(open);
  highest_used_ = std::max(highest_used_, channel);
}

void FileChannels::check_free(int channel) const {
  if (!valid_channel(channel)) {
    throw Failure(FailureNumber::BadFileNameOrNumber);
  }
  if (channels_[static_cast<std::size_t>(channel)]) {
    throw Failure(FailureNumber::FileAlreadyOpen);
  }
}

FileChannels::Target FileChannels::look_up(const FullName& full, OpenMode mode, NameOwner owner) {
  Pick pick;
  HostPath host = find_on_host(full, files_, &index_, owner, &pick);
  if (host.error != HostError::None) {
    throw host_failure(open_failure(mode, host.error), host.error);
  }
  if (owner == NameOwner::User) {
    user_entry_ = UserEntry{std::string(base_name(host.path)), pick};
  }
  EntryInfo info = info_of(host, mode);
  return Target{std::move(host.path), info};
}

EntryInfo FileChannels::info_of(const HostPath& host, OpenMode mode) {
  if (host.info) {
    return *host.info;
  }
  const HostResult<EntryInfo> info = files_.stat(host.path);
  if (!info.ok()) {
    throw host_failure(open_failure(mode, info.error), info.error);
  }
  return info.value;
}

void FileChannels::refuse_change(const Target& target, NameOwner owner, int channel) {
  check_not_open_elsewhere(target.path, target.info, channel);
  // Checked before the open, which would already empty the file.
  if (read_only(target.info) || (owner == NameOwner::Program && target.info.is_link)) {
    throw Failure(FailureNumber::PathFileAccessError)
        .because(read_only(target.info) ? EACCES : ELOOP);
  }
}

UniqueHandle FileChannels::open_target(const Target& target, OpenMode mode, NameOwner owner,
                                       Fresh fresh) {
  const bool missing = target.info.kind == EntryKind::Missing && !target.info.is_link;
  // One of our own files that is not there yet is made as a new file, so that no lock test is
  // needed and a file made by someone else meanwhile is never written over unseen.
  const bool create =
      fresh == Fresh::Allowed && missing && mode == OpenMode::Write && owner == NameOwner::Program;
  const HostOpen how = create                    ? HostOpen::Create
                       : mode == OpenMode::Read  ? HostOpen::Read
                       : mode == OpenMode::Write ? HostOpen::Write
                                                 : HostOpen::Append;
  const HostResult<HostHandle> opened = files_.open(
      target.path, how, owner == NameOwner::Program ? HostLinks::Refuse : HostLinks::Follow);
  if (create && opened.error == HostError::Exists) {
    return {};
  }
  if (fresh == Fresh::Allowed && missing && mode == OpenMode::Read &&
      opened.error == HostError::NotFound) {
    return {};  // nothing under these bytes: the directory is looked at again
  }
  if (!opened.ok()) {
    throw host_failure(open_failure(mode, opened.error), opened.error);
  }
  UniqueHandle handle(files_, opened.value);
  if (missing) {
    index_.note_created(parent_path(target.path), std::string(base_name(target.path)));
  }
  return handle;
}

HostError FileChannels::move_to_text_end(HostHandle handle) {
  const HostResult<std::uint64_t> size = files_.size(handle);
  if (!size.ok() || size.value == 0) {
    return size.error;
  }
  // The end of the text is the first 0x1A among the last bytes, else the end of the file.
  const std::uint64_t tail = std::min<std::uint64_t>(size.value, kEndMarkWindow);
  const std::uint64_t tail_start = size.value - tail;
  std::array<char, kEndMarkWindow> bytes{};
  std::size_t got = 0;
  HostError error = files_.seek(handle, tail_start);
  while (error == HostError::None && got < tail) {
    const HostResult<std::size_t> part = files_.read(
        handle, std::span<char>(bytes.data() + got, static_cast<std::size_t>(tail) - got));
    error = part.error;
    if (part.value == 0) {
      break;
    }
    got += part.value;
  }
  if (error != HostError::None) {
    return error;
  }
  const auto mark = std::find(bytes.begin(), bytes.begin() + static_cast<long>(got), kEndMark);
  return files_.seek(handle, tail_start + static_cast<std::uint64_t>(mark - bytes.begin()));
}

FileChannels::Channel& FileChannels::open_channel(int channel) {
  if (!valid_channel(channel) || !channels_[static_cast<std::size_t>(channel)]) {
    throw Failure(FailureNumber::BadFileNameOrNumber);
  }
  return *channels_[static_cast<std::size_t>(channel)];
}

void FileChannels::write_line(int channel, std::string_view text, CallSite site) {
  step(site, channel, [&] { write_here(channel, text, true, site); });
}

void FileChannels::write_lines(int channel, std::string_view lines, CallSite site) {
  step(site, channel, [&] { write_here(channel, lines, false, site); });
}

void FileChannels::write_here(int channel, std::string_view text, bool end_line, CallSite site) {
  Channel& open = open_channel(channel);
  if (open.mode == OpenMode::Read) {
    throw Failure(FailureNumber::BadFileMode);
  }
  if (open.linked_elsewhere) {
    throw Failure(FailureNumber::PathFileAccessError).about(open.name);
  }
  ChannelWriter& writer = *open.writer;
  if (!writer.has_buffer()) {
    // Taken at the first write, and handed on from channel to channel: a split opens files
    // for every area, many only to clear them away, and each would otherwise get a fresh one.
    writer.take_buffer(spare_buffer_.empty() ? std::vector<char>(ChannelWriter::kBufferSize)
                                             : std::move(spare_buffer_));
    spare_buffer_.clear();
  }
  through_writer(channel, open, [&](ChannelWriter& w) {
    if (end_line) {
      w.write_line(text, site);
    } else {
      w.write_lines(text, site);
    }
  });
  if (open.kept && open.written_known) {
    open.written_known = open.written.size() + text.size() + 2 <= kKnownBytesLimit;
    if (open.written_known) {
      open.written.append(text);
      if (end_line) {
        open.written.append("\r\n");
      }
    } else {
      open.written.clear();
    }
  }
}

template <typename Write>
void FileChannels::through_writer(int channel, Channel& open, Write&& write) {
  ChannelWriter& writer = *open.writer;
  try {
    write(writer);
  } catch (Failure& failure) {
    if (writer.given_up()) {
      failure.about(open.name);
    }
    after_write(channel, writer);
    throw;
  } catch (...) {
    after_write(channel, writer);
    throw;
  }
  after_write(channel, writer);
}

void FileChannels::after_write(int channel, const ChannelWriter& writer) {
  if (writer.has_writes_out()) {
    behind_channel_ = channel;
  } else if (behind_channel_ == channel) {
    behind_channel_ = 0;
  }
  if (writer.given_up()) {
    release(channel);
  }
}

void FileChannels::settle_writes() {
  if (behind_channel_ == 0) {
    return;
  }
  const int channel = std::exchange(behind_channel_, 0);
  Channel& open = *channels_[static_cast<std::size_t>(channel)];
  through_writer(channel, open, [](ChannelWriter& writer) { writer.settle(); });
}

std::optional<Failure> FileChannels::written_out() {
  try {
    settle_writes();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

void FileChannels::write_number_line(int channel, float value, CallSite site) {
  write_line(channel, number_text(value), site);
}

ReadChannel& FileChannels::reader(int channel, CallSite site) {
  return step(site, [&]() -> ReadChannel& {
    Channel& open = open_channel(channel);
    if (open.mode != OpenMode::Read) {
      throw Failure(FailureNumber::BadFileMode);
    }
    return *open.reader;
  });
}

void FileChannels::flush(int channel, CallSite site) {
  step(site, [&] {
    Channel& open = open_channel(channel);
    if (open.writer) {
      through_writer(channel, open, [](ChannelWriter& writer) { writer.flush(); });
    }
  });
}

void FileChannels::release(int channel) {
  std::unique_ptr<Channel>& open = channels_[static_cast<std::size_t>(channel)];
  if (spare_buffer_.empty() && open->writer && open->writer->has_buffer()) {
    spare_buffer_ = open->writer->give_back_buffer();
  }
  open.reset();
}

void FileChannels::close(int channel, CallSite site) {
  step(site, [&] { close_here(channel); });
}

void FileChannels::close_here(int channel) {
  if (!is_open(channel)) {
    return;
  }
  Channel& open = *channels_[static_cast<std::size_t>(channel)];
  if (open.writer) {
    through_writer(channel, open, [](ChannelWriter& writer) { writer.flush(); });
  }
  if (open.kept) {
    if (open.writer) {
      through_writer(channel, open, [](ChannelWriter& writer) { writer.cut_to_written(); });
      // Flushed and cut to what was written: the file holds these bytes and no others.
      kept_bytes_known_ = open.written_known;
      kept_bytes_ = std::move(open.written);
    }
    keep(open, open.writer ? open.writer->written() : 0);
    release(channel);
    return;
  }
  std::string name = std::move(open.name);
  HostError error = HostError::None;
  if (open.writer) {
    error = open.writer->close();
    release(channel);
  } else {
    // Closed here, below, so that what the close reports is seen; after the reader is gone,
    // which joins the thread that reads ahead through the handle.
    const HostHandle handle = open.handle.release();
    release(channel);
    error = files_.close(handle);
  }
  if (error != HostError::None) {
    throw host_failure(write_failure(error), error).about(name);
  }
}

void FileChannels::close_all(CallSite site) {
  step(site, [&] { close_all_here(); });
}

void FileChannels::close_all_here() {
  std::optional<Failure> first;
  for (int channel = 1; channel <= kChannels; ++channel) {
    try {
      close_here(channel);
    } catch (const Failure& failure) {
      if (!first) {
        first = failure;
      }
    }
  }
  if (const HostError closed = close_kept(); closed != HostError::None && !first) {
    first = host_failure(write_failure(closed), closed).about(shown_name(kept_name_));
  }
  if (first) {
    throw *first;
  }
}

bool FileChannels::is_open(int channel) const {
  return valid_channel(channel) && channels_[static_cast<std::size_t>(channel)] != nullptr;
}

void FileChannels::check_not_open_elsewhere(const std::string& path, const EntryInfo& info,
                                            int except) {
  for (int channel = 1; channel <= highest_used_; ++channel) {
    const auto& open = channels_[static_cast<std::size_t>(channel)];
    if (channel == except || !open) {
      continue;
    }
    // The same file under another path (a link, or a second name for it) counts as well.
    const bool same_file =
        info.kind != EntryKind::Missing && open->identity.kind != EntryKind::Missing &&
        open->identity.device == info.device && open->identity.inode == info.inode;
    if (open->path == path || same_file) {
      throw Failure(FailureNumber::FileAlreadyOpen);
    }
  }
}

void FileChannels::remove(std::string_view name, NameOwner owner, CallSite site) {
  step_on(name, site, [&] { remove_here(name, owner, IfNone::Fails); });
}

void FileChannels::remove_own(std::string_view name, CallSite site) {
  step_on(name, site, [&] { remove_here(name, NameOwner::Program, IfNone::Accepted); });
}

void FileChannels::remove_here(std::string_view name, NameOwner owner, IfNone if_none) {
  HostMatches matches;
  try {
    const FullName full = full_name(name, owner, NameUse::Delete);
    matches = find_matches(full, files_, &index_, owner);
    if (matches.error == HostError::None && matches.paths.empty() && if_none == IfNone::Fails) {
      // About to fail on what the index says: the directories are looked at again first.
      index_.forget_all();
      matches = find_matches(full, files_, &index_, owner);
    }
  } catch (const Failure& failure) {
    if (failure.number() != FailureNumber::PathNotFound) {
      throw;
    }
    if (if_none == IfNone::Accepted) {
      return;
    }
    throw Failure(FailureNumber::FileNotFound);  // a missing directory holds no match
  }
  if (matches.error != HostError::None) {
    throw host_failure(delete_failure(matches.error), matches.error);
  }

  std::vector<Target> targets;
  for (std::string& path : matches.paths) {
    const HostResult<EntryInfo> info = files_.stat(path);
    if (!info.ok()) {
      throw host_failure(delete_failure(info.error), info.error);
    }
    // Ordinary files only: never a directory, a device, or a hidden entry.
    if (info.value.kind != EntryKind::Regular || base_name(path).starts_with('.')) {
      continue;
    }
    targets.push_back({std::move(path), info.value});
  }
  if (targets.empty()) {
    if (if_none == IfNone::Accepted) {
      return;
    }
    throw Failure(FailureNumber::FileNotFound);
  }
  // Every match is tested before the first is deleted, so a refusal deletes nothing.
  for (const Target& target : targets) {
    check_not_open_elsewhere(target.path, target.info, 0);
    if (!target.info.is_link && read_only(target.info)) {
      throw Failure(FailureNumber::PathFileAccessError).because(EACCES);
    }
  }
  for (const Target& target : targets) {
    if (std::any_of(kept_.begin(), kept_.end(),
                    [&](const Kept& kept) { return kept.path == target.path; })) {
      if (const HostError closed = close_kept(); closed != HostError::None) {
        throw host_failure(write_failure(closed), closed);
      }
    }
    const HostError error = files_.remove(target.path);
    // Gone since it was looked at: what the caller wanted, when nothing there is no failure.
    if (error != HostError::None &&
        !(error == HostError::NotFound && if_none == IfNone::Accepted)) {
      throw host_failure(delete_failure(error), error);
    }
    index_.note_removed(parent_path(target.path), std::string(base_name(target.path)));
  }
}

std::optional<EntryInfo> FileChannels::entry_of(std::string_view name, NameOwner owner) {
  HostPath host;
  try {
    host = find_on_host(full_name(name, owner, NameUse::Open), files_, &index_, owner);
  } catch (const Failure&) {
    return std::nullopt;  // a name that breaks the rules, or a missing directory, names nothing
  }
  if (host.error != HostError::None) {
    throw host_failure(open_failure(OpenMode::Append, host.error), host.error);
  }
  if (!host.exists) {
    return std::nullopt;
  }
  return info_of(host, OpenMode::Append);
}

bool FileChannels::exists(std::string_view name, NameOwner owner, CallSite site) {
  return step_on(name, site, [&] {
    const std::optional<EntryInfo> entry = entry_of(name, owner);
    return entry && (entry->kind != EntryKind::Missing || entry->is_link);
  });
}

bool FileChannels::finds_no_entry(std::string_view name, NameOwner owner, CallSite site) {
  return step_on(name, site, [&] {
    const HostPath host =
        find_on_host(full_name(name, owner, NameUse::Open), files_, &index_, owner);
    if (host.error != HostError::None) {
      throw host_failure(open_failure(OpenMode::Append, host.error), host.error);
    }
    if (!host.exists) {
      return true;
    }
    const EntryInfo info = info_of(host, OpenMode::Append);
    return info.kind == EntryKind::Missing && !info.is_link;
  });
}

bool FileChannels::is_dangling_link(std::string_view name, NameOwner owner, CallSite site) {
  return step_on(name, site, [&] {
    const std::optional<EntryInfo> entry = entry_of(name, owner);
    return entry && entry->is_link && entry->kind == EntryKind::Missing;
  });
}

}  // namespace sniplist
