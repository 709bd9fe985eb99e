#include "files/file_channels.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "failure/failure.hpp"
#include "files/host_lookup.hpp"
#include "files/medium_failure.hpp"
#include "format/number_text.hpp"
#include "format/text_bytes.hpp"
#include "host/path_text.hpp"

namespace sniplist {
namespace {

// A 0x1A among the last bytes of a file opened for appending marks where the text ends.
constexpr std::size_t kEndMarkWindow = 128;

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
  // One of the program's own files with other hard links: opened only to be closed again and
  // deleted (the old area file cleared away); nothing may be written through it.
  bool linked_elsewhere = false;
  // The one of them that the mode has owns the open file.
  std::optional<ChannelWriter> writer;  // writing and appending
  std::optional<ReadChannel> reader;    // reading
  // The file kept open between uses: read and written at offsets from its first byte, never
  // behind the pass, and given back instead of closed.
  bool kept = false;
};

FileChannels::FileChannels(FileSystem& files)
    : files_(files), lookup_(files), kept_(files), behind_(files) {}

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

template <typename Body>
decltype(auto) FileChannels::step(CallSite site, int more_lines_to, Body&& body) {
  if (more_lines_to == 0 || more_lines_to != behind_.pending_channel()) {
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

bool FileChannels::take_kept(int channel, std::string_view name, OpenMode mode) {
  std::optional<KeptFile::Parked> parked = kept_.take(mode);
  if (!parked) {
    return false;
  }
  auto open = std::make_unique<Channel>();
  open->mode = mode;
  open->name = shown_name(name);
  open->path = std::move(parked->path);
  open->identity = parked->identity;
  open->kept = true;
  if (mode == OpenMode::Read) {
    if (const std::string* known = kept_.known_bytes()) {
      open->reader.emplace(files_, std::move(parked->handle), *known);
    } else {
      open->reader.emplace(files_, std::move(parked->handle), 0);
    }
  } else {
    open->writer.emplace(files_, std::move(parked->handle), parked->size, false, behind_);
    open->writer->write_at_offsets();
    kept_.writer_opened();
  }
  channels_[static_cast<std::size_t>(channel)] = std::move(open);
  highest_used_ = std::max(highest_used_, channel);
  return true;
}

void FileChannels::open_here(std::string_view name, int channel, OpenMode mode, NameOwner owner) {
  check_free(channel);
  const bool keeps = owner == NameOwner::Program && kept_.is_kept(name, mode);
  if (keeps && mode == OpenMode::Write) {
    kept_.will_write();  // written anew from here on
  }
  if (keeps && take_kept(channel, name, mode)) {
    return;
  }
  // Valid until the lookup's next full_name: only create_anew asks one, after its last use.
  const FullName& full = lookup_.full_name(name, owner, NameUse::Open);
  if (mode == OpenMode::Read && owner == NameOwner::Program) {
    // Nearly always there under its own bytes, which win any lookup: a stat would only say so.
    // Anything else (nothing there, a link, a directory, a refusal) takes the lookup below,
    // and meets its answer there.
    if (std::optional<std::string> path = HostLookup::own_bytes_path(full)) {
      const HostResult<HostHandle> opened = files_.open(*path, HostOpen::Read, HostLinks::Refuse);
      if (opened.ok()) {
        adopt_opened(channel, name, std::move(*path), mode, owner,
                     UniqueHandle(files_, opened.value), keeps);
        return;
      }
    }
  }
  Target target = look_up(full, mode, owner);
  if (mode != OpenMode::Read) {
    refuse_change(target, owner, channel);
  }
  UniqueHandle handle = open_target(target, mode, owner, Attempt::First);
  if (handle.get() < 0 && mode == OpenMode::Read) {
    // Another program made a file of that name since the directory was read: read what is
    // there now, as if it had been there all along.
    lookup_.index().forget(parent_path(target.path));
    target = look_up(full, mode, owner);
    handle = open_target(target, mode, owner, Attempt::Again);
  }
  if (handle.get() < 0) {
    // The create met a file another program made since the directory was read.
    handle = create_anew(name, channel, target);
  }
  const bool writes_kept = keeps && mode == OpenMode::Write;
  std::string path = writes_kept ? target.path : std::string();
  adopt_opened(channel, name, std::move(target.path), mode, owner, std::move(handle), keeps);
  if (writes_kept) {
    kept_.note_written_this_run(std::move(path));
  }
}

UniqueHandle FileChannels::create_anew(std::string_view name, int channel, Target& target) {
  // A file another program makes under the name of one of ours during the run is never opened
  // to be written: it is cleared away as an old file of that name is (refused when it is
  // read-only, a link or a directory, then deleted by the delete rules over every spelling), and
  // ours is made anew, with O_EXCL again. One that keeps coming back is refused.
  constexpr int kTries = 4;
  for (int tries = 0; tries < kTries; ++tries) {
    lookup_.index().forget(parent_path(target.path));
    target = look_up(lookup_.full_name(name, NameOwner::Program, NameUse::Open), OpenMode::Write,
                     NameOwner::Program);
    if (target.info.kind != EntryKind::Missing || target.info.is_link) {
      refuse_change(target, NameOwner::Program, channel);
      if (target.info.kind == EntryKind::Directory) {
        throw Failure(FailureNumber::PathFileAccessError).because(EISDIR);
      }
      remove_here(name, NameOwner::Program, IfNone::Fails);
      target = look_up(lookup_.full_name(name, NameOwner::Program, NameUse::Open), OpenMode::Write,
                       NameOwner::Program);
      refuse_change(target, NameOwner::Program, channel);
    }
    UniqueHandle handle = open_target(target, OpenMode::Write, NameOwner::Program, Attempt::First);
    if (handle.get() >= 0) {
      return handle;
    }
  }
  throw Failure(FailureNumber::PathFileAccessError).because(EEXIST);
}

bool FileChannels::open_prepared(std::string_view name, int channel, UniqueHandle& prepared,
                                 std::uint64_t size, CallSite site) {
  return step_on(name, site, [&] { return open_prepared_here(name, channel, prepared, size); });
}

bool FileChannels::open_prepared_here(std::string_view name, int channel, UniqueHandle& prepared,
                                      std::uint64_t size) {
  check_free(channel);
  if (kept_.is_kept(name, OpenMode::Write)) {
    return false;
  }
  // The steps of open_here for one of our own files, up to where it would make the file.
  const FullName& full = lookup_.full_name(name, NameOwner::Program, NameUse::Open);
  Target target = look_up(full, OpenMode::Write, NameOwner::Program);
  refuse_change(target, NameOwner::Program, channel);
  if (target.info.kind != EntryKind::Missing || target.info.is_link) {
    return false;
  }
  if (files_.link_unnamed(prepared.get(), target.path) != HostError::None) {
    return false;  // Exists among them: the open meets that file as a create would
  }
  lookup_.index().note_created(parent_path(target.path), std::string(base_name(target.path)));
  adopt_opened(channel, name, std::move(target.path), OpenMode::Write, NameOwner::Program,
               std::move(prepared), false, true);
  Channel& open = *channels_[static_cast<std::size_t>(channel)];
  through_writer(channel, open, [&](ChannelWriter& writer) { writer.stored_elsewhere(size); });
  return true;
}

void FileChannels::cut_prepared(int channel, std::uint64_t count, CallSite site) {
  step(site, [&] {
    Channel& open = open_channel(channel);
    through_writer(channel, open, [&](ChannelWriter& writer) { writer.keep_first(count); });
  });
}

void FileChannels::adopt_opened(int channel, std::string_view name, std::string path, OpenMode mode,
                                NameOwner owner, UniqueHandle handle, bool keeps, bool made_empty) {
  const HostResult<EntryInfo> identity = files_.identify(handle.get());
  if (!identity.ok()) {
    throw host_failure(open_failure(mode, identity.error), identity.error);
  }
  // Asked of the open file, so a link made after the lookup counts too. Writing would change
  // the other names' file as well; the open itself has changed nothing.
  const bool linked_elsewhere =
      owner == NameOwner::Program && mode != OpenMode::Read && identity.value.links > 1;
  if (owner == NameOwner::User && identity.value.inode != 0 &&
      std::none_of(user_files_.begin(), user_files_.end(),
                   [&](const EntryInfo& known) { return same_file(known, identity.value); })) {
    user_files_.push_back(identity.value);
  }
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
  if (mode == OpenMode::Write && !made_empty) {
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
  // The file kept open between uses is read and written at offsets from its first byte.
  open->kept = keeps;
  if (mode == OpenMode::Read) {
    if (keeps) {
      open->reader.emplace(files_, std::move(handle), 0);
    } else {
      open->reader.emplace(files_, std::move(handle));
    }
  } else {
    open->writer.emplace(files_, std::move(handle), cut_from, mode == OpenMode::Write, behind_);
    if (keeps) {
      open->writer->write_at_offsets();
      kept_.writer_opened();
    }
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
  HostPath host = lookup_.find(full, owner);
  if (host.error != HostError::None) {
    throw host_failure(open_failure(mode, host.error), host.error);
  }
  if (owner == NameOwner::User) {
    user_entry_ = UserEntry{.entry = std::string(base_name(host.path)), .pick = host.pick};
  }
  EntryInfo info = lookup_.info_of(host, mode);
  return Target{.path = std::move(host.path), .info = info};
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
                                       Attempt attempt) {
  const bool missing = target.info.kind == EntryKind::Missing && !target.info.is_link;
  // One of our own files that is not there yet is made as a new file, so that no lock test is
  // needed and a file made by someone else meanwhile is never written over unseen.
  const bool create = attempt == Attempt::First && missing && mode == OpenMode::Write &&
                      owner == NameOwner::Program;
  const HostOpen how = create                    ? HostOpen::Create
                       : mode == OpenMode::Read  ? HostOpen::Read
                       : mode == OpenMode::Write ? HostOpen::Write
                                                 : HostOpen::Append;
  const HostResult<HostHandle> opened = files_.open(
      target.path, how, owner == NameOwner::Program ? HostLinks::Refuse : HostLinks::Follow);
  if (create && opened.error == HostError::Exists) {
    return {};
  }
  if (attempt == Attempt::First && missing && mode == OpenMode::Read &&
      opened.error == HostError::NotFound) {
    return {};  // nothing under these bytes: the directory is looked at again
  }
  if (!opened.ok()) {
    throw host_failure(open_failure(mode, opened.error), opened.error);
  }
  UniqueHandle handle(files_, opened.value);
  if (missing) {
    lookup_.index().note_created(parent_path(target.path), std::string(base_name(target.path)));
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
  step(site, channel, [&] { write_here(channel, text, LineEnd::Yes, site); });
}

void FileChannels::write_lines(int channel, std::string_view lines, CallSite site) {
  step(site, channel, [&] { write_here(channel, lines, LineEnd::No, site); });
}

void FileChannels::write_here(int channel, std::string_view text, LineEnd line_end, CallSite site) {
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
    writer.take_buffer(spare_buffer_.empty() ? UnclearedBuffer(ChannelWriter::kBufferSize)
                                             : std::move(spare_buffer_));
    spare_buffer_.clear();
  }
  through_writer(channel, open, [&](ChannelWriter& w) {
    if (line_end == LineEnd::Yes) {
      w.write_line(text, site);
    } else {
      w.write_lines(text, site);
    }
  });
  if (open.kept) {
    kept_.note_written(text, line_end);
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
      if (open.mode == OpenMode::Write && !open.kept && cut_short_.empty()) {
        cut_short_ = open.name;
      }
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
  behind_.note_writes_out(channel, writer.has_writes_out());
  if (writer.given_up()) {
    release(channel);
  }
}

void FileChannels::settle_writes() {
  const int channel = behind_.take_pending_channel();
  if (channel == 0) {
    return;
  }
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
      kept_.finish_writing();
    }
    kept_.give_back(open.mode,
                    {.path = std::move(open.path),
                     .identity = open.identity,
                     .handle = open.writer ? open.writer->hand_back() : open.reader->hand_back(),
                     .size = open.writer ? open.writer->written() : 0});
    release(channel);
    return;
  }
  std::string name = std::move(open.name);
  HostError error = HostError::None;
  if (open.writer) {
    error = open.writer->close();
    release(channel);
  } else {
    // Closed here, below, so that what the close reports is seen; the reader has stopped
    // reading ahead through the handle first.
    UniqueHandle handle = open.reader->hand_back();
    release(channel);
    error = files_.close(handle.release());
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
  if (const HostError closed = kept_.forget(); closed != HostError::None && !first) {
    first = host_failure(write_failure(closed), closed).about(shown_name(kept_.name()));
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
    if (open->path == path || same_file(open->identity, info)) {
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
  const RuledName& ruled = lookup_.ruled(name, owner, NameUse::Delete);
  if (ruled.refusal && ruled.refusal->number() != FailureNumber::PathNotFound) {
    throw *ruled.refusal;
  }
  HostMatches matches;
  if (!ruled.refusal) {
    matches = lookup_.find_matches(ruled.full, owner);
    if (!matches.no_path && matches.error == HostError::None && matches.paths.empty() &&
        if_none == IfNone::Fails) {
      // About to fail on what the index says: the directories are looked at again first.
      lookup_.index().forget_all();
      matches = lookup_.find_matches(ruled.full, owner);
    }
  }
  if (ruled.refusal || matches.no_path) {
    // A drive with nothing on it, or a missing directory: it holds no match.
    if (if_none == IfNone::Accepted) {
      return;
    }
    throw Failure(FailureNumber::FileNotFound);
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
    // A spelling of one of our own names that is a directory refuses the delete of them all,
    // as a read-only one does; checked before any is removed.
    if (owner == NameOwner::Program && info.value.kind == EntryKind::Directory) {
      throw Failure(FailureNumber::PathFileAccessError).because(EISDIR);
    }
    // Ordinary files only: never a directory, a device, or a hidden entry.
    if (info.value.kind != EntryKind::Regular || base_name(path).starts_with('.')) {
      continue;
    }
    if (owner == NameOwner::Program && !ours_to_remove(path, info.value)) {
      continue;
    }
    targets.push_back({.path = std::move(path), .info = info.value});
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
    if (kept_.holds(target.path)) {
      if (const HostError closed = kept_.forget(); closed != HostError::None) {
        throw host_failure(write_failure(closed), closed);
      }
    }
    const HostError error = files_.remove(target.path);
    // Gone since it was looked at: what the caller wanted, when nothing there is no failure.
    if (error != HostError::None &&
        !(error == HostError::NotFound && if_none == IfNone::Accepted)) {
      throw host_failure(delete_failure(error), error);
    }
    kept_.note_removed(target.path);
    lookup_.index().note_removed(parent_path(target.path), std::string(base_name(target.path)));
  }
}

bool FileChannels::ours_to_remove(const std::string& path, const EntryInfo& info) const {
  // The listing (a user's file the run opened), under whatever spelling or link.
  if (std::any_of(user_files_.begin(), user_files_.end(),
                  [&](const EntryInfo& known) { return same_file(known, info); })) {
    return false;
  }
  // The name of the file kept open between uses, once another file stands under it.
  if (kept_.wrote_at(path) && kept_.written_identity()) {
    return !info.is_link && same_file(*kept_.written_identity(), info);
  }
  return true;
}

std::string FileChannels::incomplete_file() const {
  if (!cut_short_.empty()) {
    return cut_short_;
  }
  for (int channel = 1; channel <= highest_used_; ++channel) {
    const auto& open = channels_[static_cast<std::size_t>(channel)];
    if (open && open->mode == OpenMode::Write && !open->kept) {
      return open->name;
    }
  }
  return {};
}

bool FileChannels::exists(std::string_view name, NameOwner owner, CallSite site) {
  return step_on(name, site, [&] { return lookup_.exists(name, owner); });
}

bool FileChannels::finds_no_entry(std::string_view name, NameOwner owner, CallSite site) {
  return step_on(name, site, [&] { return lookup_.finds_no_entry(name, owner); });
}

bool FileChannels::is_dangling_link(std::string_view name, NameOwner owner, CallSite site) {
  return step_on(name, site, [&] { return lookup_.is_dangling_link(name, owner); });
}

}  // namespace sniplist
