/*
 * Simulates a file tree in three maps: paths lead to inode numbers, inodes to nodes that hold the
 * bytes, and handles to an inode plus a position. A call by path looks up an inode and may open a
 * handle on it; later calls by handle go straight to the node, so they still work after the name
 * is removed. Public methods take the mutex and then call private helpers that expect it to be
 * held. Planted failures are consulted before the bytes are touched, and a planted write failure
 * may still let a prefix through.
 */
#include "tests/support/fake_file_system.hpp"

#include <algorithm>
#include <cstring>

#include "host/path_text.hpp"

namespace sniplist {
namespace {

// One device number for the whole tree, so two results of stat or identify name the same file
// exactly when their inode numbers match.
constexpr std::uint64_t kDevice = 7;
constexpr int kMaxLinks = 8;

const char* how_text(HostOpen how) {
  switch (how) {
    case HostOpen::Read:
      return "read";
    case HostOpen::Write:
      return "write";
    case HostOpen::Append:
      return "append";
    case HostOpen::Create:
      return "create";
  }
  return "?";
}

}  // namespace

// The root must exist before anything else: it gets inode 1, which leaves 0 free to mean "not
// found" in find, and it ends the recursion of make through missing parents.
FakeFileSystem::FakeFileSystem() {
  nodes_[next_inode_] = Node{Kind::Directory, {}, true};
  entries_["/"] = next_inode_++;
}

std::string FakeFileSystem::parent_of(const std::string& path) { return parent_path(path); }

// Recurses through make_directory until a parent exists. In a new tree, making /a/b/c gives /a
// inode 2, /a/b inode 3 and c inode 4. If the path is already taken, the name moves to the new
// inode, while the old node stays for open handles and other hard links.
std::uint64_t FakeFileSystem::make(const std::string& path, Node node) {
  if (path != "/" && !entries_.contains(parent_of(path))) {
    make_directory(parent_of(path));
  }
  const std::uint64_t inode = next_inode_++;
  nodes_[inode] = std::move(node);
  entries_[path] = inode;
  touch_parent(path);
  return inode;
}

// The clock is a counter, not real time, so two changes to entries never leave the same stamp. The
// parent is looked up by its literal path, without following links.
void FakeFileSystem::touch_parent(const std::string& path) {
  if (path == "/") {
    return;
  }
  const auto parent = entries_.find(parent_of(path));
  if (parent != entries_.end()) {
    nodes_.at(parent->second).modified = ++clock_;
  }
}

void FakeFileSystem::add_directory(const std::string& path) {
  const std::lock_guard lock(mutex_);
  make_directory(path);
}

// Separate from add_directory because make calls it with the mutex already held, and a std::mutex
// must not be locked twice by one thread. A path that already exists is left as it is, whatever
// its kind.
void FakeFileSystem::make_directory(const std::string& path) {
  if (!entries_.contains(path)) {
    make(path, Node{Kind::Directory, {}, true});
  }
}

void FakeFileSystem::add_file(const std::string& path, std::string bytes, bool owner_writable) {
  const std::lock_guard lock(mutex_);
  make(path, Node{Kind::File, std::move(bytes), owner_writable});
}

void FakeFileSystem::add_link(const std::string& path, const std::string& target) {
  const std::lock_guard lock(mutex_);
  make(path, Node{Kind::Link, target, true});
}

// Both names share one inode, so bytes written through one show through the other and links_of
// counts two. The existing path must be present, or at() throws std::out_of_range.
void FakeFileSystem::add_hard_link(const std::string& path, const std::string& existing) {
  const std::lock_guard lock(mutex_);
  entries_[path] = entries_.at(existing);
  touch_parent(path);
}

// The number is compared with the running total in writes_, so writes made before this call count
// too: after three writes, the next one is number 4. Planting again replaces the earlier plan.
void FakeFileSystem::fail_write(int nth, HostError error, std::size_t stored) {
  const std::lock_guard lock(mutex_);
  failing_write_ = nth;
  failing_write_error_ = error;
  failing_write_stored_ = stored;
}

void FakeFileSystem::fail(Call call, const std::string& path, HostError error) {
  const std::lock_guard lock(mutex_);
  if (error == HostError::None) {
    planted_.erase({call, path});
  } else {
    planted_[{call, path}] = error;
  }
}

void FakeFileSystem::fail_read(const std::string& path, int nth, HostError error) {
  const std::lock_guard lock(mutex_);
  failing_read_path_ = path;
  failing_read_ = nth;
  failing_read_error_ = error;
}

void FakeFileSystem::set_current_directory(std::optional<std::string> path) {
  const std::lock_guard lock(mutex_);
  current_ = std::move(path);
}

void FakeFileSystem::set_io_alongside(bool alongside) {
  const std::lock_guard lock(mutex_);
  io_alongside_ = alongside;
}

bool FakeFileSystem::io_alongside() const {
  const std::lock_guard lock(mutex_);
  return io_alongside_;
}

void FakeFileSystem::set_prepares_ahead(bool prepares) {
  const std::lock_guard lock(mutex_);
  prepares_ahead_ = prepares;
}

bool FakeFileSystem::prepares_ahead() const {
  const std::lock_guard lock(mutex_);
  return prepares_ahead_;
}

int FakeFileSystem::unnamed_made() const {
  const std::lock_guard lock(mutex_);
  return unnamed_made_;
}

HostResult<HostHandle> FakeFileSystem::create_unnamed(const std::string& directory) {
  const std::lock_guard lock(mutex_);
  if (!prepares_ahead_) {
    return {-1, HostError::Other};
  }
  const std::uint64_t parent = find(directory);
  if (parent == 0 || nodes_.at(parent).kind != Kind::Directory) {
    return {-1, HostError::NoDirectory};
  }
  // The inode gets no entry in entries_, so no path finds it and its link count is 0 until
  // link_unnamed names it. The made-up path keeps the directory, which planted_in_directory later
  // compares.
  const std::uint64_t inode = next_inode_++;
  nodes_[inode] = Node{Kind::File, {}, true};
  const HostHandle handle = next_handle_++;
  handles_[handle] = Open{inode, directory + "/(unnamed)", HostOpen::Create, 0, 0, true};
  ++unnamed_made_;
  return {handle, HostError::None};
}

// A planted write failure on the target side is reported ahead of a read failure on the source
// side. The copy goes neither into writes_ nor into the log, so work done ahead does not shift
// which write fail_write hits.
HostResult<std::size_t> FakeFileSystem::copy_range(HostHandle from, std::uint64_t from_offset,
                                                   HostHandle to, std::uint64_t to_offset,
                                                   std::size_t count) {
  const std::lock_guard lock(mutex_);
  if (const std::optional<HostError> full = planted_in_directory(parent_of(handles_.at(to).path))) {
    return {0, *full};
  }
  if (read_failure_planted(handles_.at(from).path)) {
    return {0, failing_read_error_};
  }
  const std::string& source = nodes_.at(handles_.at(from).inode).bytes;
  // The offset is clamped to the source's end so that the subtraction below cannot wrap. With 10
  // source bytes, offset 8 and count 5, 2 bytes are copied; from offset 12 none are.
  const auto at = static_cast<std::size_t>(std::min<std::uint64_t>(from_offset, source.size()));
  const std::size_t copied = std::min(count, source.size() - at);
  std::string& target = nodes_.at(handles_.at(to).inode).bytes;
  const auto to_at = static_cast<std::size_t>(to_offset);
  // Grown first, because replace throws when its start lies past the end. A gap between the old
  // end and the offset is filled with zero bytes.
  if (target.size() < to_at + copied) {
    target.resize(to_at + copied);
  }
  target.replace(to_at, copied, source, at, copied);
  return {copied, HostError::None};
}

HostError FakeFileSystem::link_unnamed(HostHandle handle, const std::string& path) {
  const std::lock_guard lock(mutex_);
  Open& open = handles_.at(handle);
  record("link " + path);
  // Tests the name itself without following links, so a dangling link in that place also counts as
  // existing.
  if (entries_.contains(path)) {
    return HostError::Exists;
  }
  const std::uint64_t parent = find(parent_of(path));
  if (parent == 0 || nodes_.at(parent).kind != Kind::Directory) {
    return HostError::NoDirectory;
  }
  entries_[path] = open.inode;
  touch_parent(path);
  // From here on the handle behaves like one opened by path: its writes go through write_to, where
  // they are counted, logged and matched against failures planted on this path.
  open.path = path;
  open.unnamed = false;
  return HostError::None;
}

std::vector<std::string> FakeFileSystem::log() const {
  const std::lock_guard lock(mutex_);
  return log_;
}

int FakeFileSystem::open_handles() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(handles_.size());
}

int FakeFileSystem::writes() const {
  const std::lock_guard lock(mutex_);
  return writes_;
}

std::optional<HostError> FakeFileSystem::planted(Call call, const std::string& path) const {
  const auto it = planted_.find({call, path});
  if (it == planted_.end()) {
    return std::nullopt;
  }
  return it->second;
}

// A link's target replaces the whole path and is looked up literally, so links in the middle of a
// path are not resolved. A chain of 8 links to a file still resolves on the ninth lookup; a ninth
// link, or a cycle, gives 0.
std::uint64_t FakeFileSystem::find(const std::string& path, bool follow_last) const {
  std::string at = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    const auto it = entries_.find(at);
    if (it == entries_.end()) {
      return 0;
    }
    const Node& node = nodes_.at(it->second);
    if (node.kind != Kind::Link || !follow_last) {
      return it->second;
    }
    at = node.bytes;
  }
  return 0;
}

bool FakeFileSystem::has(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  return entries_.contains(path);
}

std::string FakeFileSystem::bytes(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const std::uint64_t inode = find(path);
  if (inode == 0 || nodes_.at(inode).kind != Kind::File) {
    return {};
  }
  return nodes_.at(inode).bytes;
}

std::optional<std::string> FakeFileSystem::current_directory() {
  const std::lock_guard lock(mutex_);
  return current_;
}

HostResult<std::vector<std::string>> FakeFileSystem::list_directory(const std::string& path) {
  const std::lock_guard lock(mutex_);
  record("list " + path);
  if (std::optional<HostError> error = planted(Call::ListDirectory, path)) {
    return {{}, *error};
  }
  const std::uint64_t inode = find(path);
  if (inode == 0 || nodes_.at(inode).kind != Kind::Directory) {
    return {{}, HostError::NoDirectory};
  }
  // Deliberately not in byte order: callers must not rely on the listing's order.
  std::vector<std::string> names;
  const std::string prefix = path == "/" ? "/" : path + "/";
  for (const auto& [entry, unused] : entries_) {
    // Comparing parents keeps direct children only: for /a, the entry /a/b is listed and /a/b/c is
    // not. The root is excluded because it has no name within a directory.
    if (entry != "/" && parent_of(entry) == (path == "/" ? "/" : path)) {
      names.push_back(entry.substr(prefix.size()));
    }
  }
  std::reverse(names.begin(), names.end());
  return {names, HostError::None};
}

HostResult<EntryInfo> FakeFileSystem::stat(const std::string& path) {
  const std::lock_guard lock(mutex_);
  EntryInfo info;
  if (std::optional<HostError> error = planted(Call::Stat, path)) {
    return {info, *error};
  }
  // Two lookups: this one finds the entry itself, to tell whether it is a link, and the later one
  // follows links to describe the target. A missing path is not an error here; it returns the
  // default EntryInfo with None.
  const std::uint64_t own = find(path, false);
  if (own == 0) {
    return {info, HostError::None};
  }
  info.is_link = nodes_.at(own).kind == Kind::Link;
  const std::uint64_t inode = find(path);
  if (inode == 0) {
    return {info, HostError::None};  // a dangling link
  }
  const Node& node = nodes_.at(inode);
  info.kind = node.kind == Kind::Directory ? EntryKind::Directory : EntryKind::Regular;
  info.owner_writable = node.owner_writable;
  info.device = kDevice;
  info.inode = inode;
  info.links = links_of(inode);
  info.modified_ns = node.modified;
  return {info, HostError::None};
}

// The order of the checks decides which error a caller sees when several apply: a planted failure,
// then the parent, a refused link, an existing name, a missing file, a directory and last the
// mode.
HostResult<HostHandle> FakeFileSystem::open(const std::string& path, HostOpen how,
                                            HostLinks links) {
  const std::lock_guard lock(mutex_);
  record(std::string("open ") + path + " " + how_text(how));
  if (std::optional<HostError> error = planted(Call::Open, path)) {
    return {-1, *error};
  }
  const std::uint64_t parent = find(parent_of(path));
  if (parent == 0 || nodes_.at(parent).kind != Kind::Directory) {
    return {-1, HostError::NoDirectory};
  }
  const std::uint64_t own = find(path, false);
  if (own != 0 && nodes_.at(own).kind == Kind::Link && links == HostLinks::Refuse) {
    return {-1, HostError::IsLink};
  }
  if (how == HostOpen::Create && own != 0) {
    return {-1, HostError::Exists};
  }
  std::uint64_t inode = find(path);
  if (inode == 0) {
    // A nonzero own here means a dangling link, and a file is not created through it. For a name
    // that is truly absent, every mode but Read creates the file.
    if (how == HostOpen::Read || own != 0) {
      return {-1, HostError::NotFound};
    }
    inode = make(path, Node{Kind::File, {}, true});
  }
  Node& node = nodes_.at(inode);
  if (node.kind == Kind::Directory) {
    return {-1, HostError::IsDirectory};
  }
  if (how != HostOpen::Read && !node.owner_writable) {
    // The fake's owner is not root: the mode itself refuses.
    return {-1, HostError::AccessDenied};
  }
  const HostHandle handle = next_handle_++;
  handles_[handle] = Open{inode, path, how, 0};
  return {handle, HostError::None};
}

HostResult<std::size_t> FakeFileSystem::read_from(Open& open, std::span<char> into,
                                                  std::size_t position) {
  if (std::optional<HostError> error = planted(Call::Read, open.path)) {
    return {0, *error};
  }
  // Reads are counted per handle, so each handle opened from the path fails at its own Nth read.
  // The count starts at 1, so the default of 0 in failing_read_ never matches. A read stopped by a
  // failure planted through fail is not counted.
  if (++open.reads == failing_read_ && open.path == failing_read_path_) {
    return {0, failing_read_error_};
  }
  const std::string& bytes = nodes_.at(open.inode).bytes;
  // The inner min keeps the subtraction from wrapping: with 10 bytes, position 8 and room for 5,
  // the count is 2; at position 12 it is 0. Zero with None is how the end of the file shows.
  const std::size_t count = std::min(into.size(), bytes.size() - std::min(position, bytes.size()));
  std::memcpy(into.data(), bytes.data() + position, count);
  return {count, HostError::None};
}

HostResult<std::size_t> FakeFileSystem::write_to(Open& open, std::span<const char> bytes,
                                                 std::size_t position) {
  // Counted before any failure is considered, so a failed write uses up a number too. A failure
  // planted on the path wins over the Nth-write one.
  ++writes_;
  record("write " + open.path + " " + std::to_string(bytes.size()));
  std::size_t count = bytes.size();
  HostError error = HostError::None;
  if (std::optional<HostError> planted_error = planted(Call::Write, open.path)) {
    count = 0;
    error = *planted_error;
  } else if (writes_ == failing_write_) {
    // Part of the data can land along with the error: with fail_write(2, error, 3), a second write
    // of 10 bytes stores 3 and returns both 3 and the error.
    count = std::min(count, failing_write_stored_);
    error = failing_write_error_;
  }
  std::string& content = nodes_.at(open.inode).bytes;
  if (content.size() < position + count) {
    content.resize(position + count);
  }
  content.replace(position, count, bytes.data(), count);
  return {count, error};
}

HostResult<std::size_t> FakeFileSystem::read(HostHandle handle, std::span<char> into) {
  const std::lock_guard lock(mutex_);
  Open& open = handles_.at(handle);
  const HostResult<std::size_t> got = read_from(open, into, open.position);
  // Moves by what was actually read, so after a failure, which yields 0, the next read starts at
  // the same place.
  open.position += got.value;
  return got;
}

HostResult<std::size_t> FakeFileSystem::write(HostHandle handle, std::span<const char> bytes) {
  const std::lock_guard lock(mutex_);
  Open& open = handles_.at(handle);
  const HostResult<std::size_t> stored = write_to(open, bytes, open.position);
  open.position += stored.value;
  return stored;
}

// When several paths in the directory have a planted write failure, the first in the map's path
// order is reported.
std::optional<HostError> FakeFileSystem::planted_in_directory(const std::string& directory) const {
  for (const auto& [call_path, error] : planted_) {
    if (call_path.first == Call::Write && parent_of(call_path.second) == directory) {
      return error;
    }
  }
  return std::nullopt;
}

// Leaves the planted read number out of account on purpose of its callers: any positive number
// marks the whole path as failing for copies and reads at an offset.
bool FakeFileSystem::read_failure_planted(const std::string& path) const {
  return failing_read_ > 0 && path == failing_read_path_;
}

HostResult<std::size_t> FakeFileSystem::read_at(HostHandle handle, std::span<char> into,
                                                std::uint64_t offset) {
  const std::lock_guard lock(mutex_);
  // Applies only to handles opened for reading while preparing ahead is on. Otherwise read_from
  // decides, where a read at an offset counts toward the handle's Nth read just as a sequential
  // one does.
  if (read_failure_planted(handles_.at(handle).path) && !handles_.at(handle).unnamed) {
    const Open& open = handles_.at(handle);
    if (open.how == HostOpen::Read && prepares_ahead_) {
      return {0, failing_read_error_};
    }
  }
  return read_from(handles_.at(handle), into, static_cast<std::size_t>(offset));
}

HostResult<std::size_t> FakeFileSystem::write_at(HostHandle handle, std::span<const char> bytes,
                                                 std::uint64_t offset) {
  const std::lock_guard lock(mutex_);
  Open& open = handles_.at(handle);
  // Bypasses write_to, so writes to an unnamed file leave writes_ and the log alone and cannot use
  // up the number given to fail_write.
  if (open.unnamed) {
    if (const std::optional<HostError> full = planted_in_directory(parent_of(open.path))) {
      return {0, *full};
    }
    std::string& content = nodes_.at(open.inode).bytes;
    const auto at = static_cast<std::size_t>(offset);
    if (content.size() < at + bytes.size()) {
      content.resize(at + bytes.size());
    }
    content.replace(at, bytes.size(), bytes.data(), bytes.size());
    return {bytes.size(), HostError::None};
  }
  return write_to(open, bytes, static_cast<std::size_t>(offset));
}

HostResult<std::uint64_t> FakeFileSystem::size(HostHandle handle) {
  const std::lock_guard lock(mutex_);
  return {nodes_.at(handles_.at(handle).inode).bytes.size(), HostError::None};
}

HostError FakeFileSystem::truncate(HostHandle handle, std::uint64_t size) {
  const std::lock_guard lock(mutex_);
  Open& open = handles_.at(handle);
  record("truncate " + open.path + " " + std::to_string(size));
  nodes_.at(open.inode).bytes.resize(static_cast<std::size_t>(size));
  return HostError::None;
}

HostError FakeFileSystem::seek(HostHandle handle, std::uint64_t offset) {
  const std::lock_guard lock(mutex_);
  handles_.at(handle).position = static_cast<std::size_t>(offset);
  return HostError::None;
}

// The kind can be fixed because open refuses directories and follows links. An unnamed file, or
// one whose last name was removed, reports 0 links.
HostResult<EntryInfo> FakeFileSystem::identify(HostHandle handle) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t inode = handles_.at(handle).inode;
  EntryInfo info;
  info.kind = EntryKind::Regular;
  info.owner_writable = nodes_.at(inode).owner_writable;
  info.device = kDevice;
  info.inode = inode;
  info.links = links_of(inode);
  info.modified_ns = nodes_.at(inode).modified;
  return {info, HostError::None};
}

std::uint64_t FakeFileSystem::links_of(std::uint64_t inode) const {
  return static_cast<std::uint64_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.second == inode; }));
}

HostError FakeFileSystem::close(HostHandle handle) {
  const std::lock_guard lock(mutex_);
  // Logged before the erase, which destroys the stored path. Handle numbers are not reused, so
  // closing twice throws from at() rather than closing another file.
  record("close " + handles_.at(handle).path);
  handles_.erase(handle);
  return HostError::None;
}

HostError FakeFileSystem::remove(const std::string& path) {
  const std::lock_guard lock(mutex_);
  record("remove " + path);
  if (std::optional<HostError> error = planted(Call::Remove, path)) {
    return *error;
  }
  // Looks up the entry directly instead of through find, so removing a link takes away the link
  // and leaves its target. Directories are refused even when empty.
  const auto it = entries_.find(path);
  if (it == entries_.end()) {
    return HostError::NotFound;
  }
  if (nodes_.at(it->second).kind == Kind::Directory) {
    return HostError::IsDirectory;
  }
  entries_.erase(it);  // the node stays for handles still open on it
  touch_parent(path);
  return HostError::None;
}

}  // namespace sniplist
