// The FileSystem seam on POSIX calls: every errno becomes a HostError in one place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.hpp"
#include "host/posix_host.hpp"
#include "host/stop_request.hpp"

// Sizes and offsets pass 4 GiB: a build with a 32-bit off_t could not open such a listing.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace sniplist {
namespace {

// What the failing call was doing: the same errno means different things in different calls.
enum class Doing {
  Opening,   // an existing file
  Creating,  // an open that may create the last component
  Writing,
  Other,
};

HostError host_error(int error, Doing doing, bool refusing_links = false) {
  switch (error) {
    case ENOENT:
      // Creating, the last component is made if missing: ENOENT can only be a parent.
      return doing == Doing::Creating ? HostError::NoDirectory : HostError::NotFound;
    case ENOTDIR:
      return HostError::NoDirectory;
    case EACCES:
    case EPERM:
      return HostError::AccessDenied;
    case EISDIR:
      return HostError::IsDirectory;
    case ELOOP:
      // With O_NOFOLLOW, ELOOP says the last component is a link; otherwise a link loop.
      return refusing_links ? HostError::IsLink : HostError::LinkLoop;
    case EROFS:
      return HostError::WriteProtected;
    case ENOSPC:
    case EDQUOT:
      return doing == Doing::Creating ? HostError::DirectoryFull : HostError::NoSpace;
    case EFBIG:
      return HostError::TooLarge;
    case EEXIST:
      return HostError::Exists;
    case EMFILE:
      return HostError::FileLimit;
    case ENFILE:
      return HostError::SystemLimit;
    case EIO:
      return HostError::Io;
    case ENOMEDIUM:
      return HostError::NoMedium;
    case EMEDIUMTYPE:
      return HostError::MediumType;
    case ENXIO:
    case ENODEV:
      return HostError::NoDevice;
    default:
      return HostError::Other;
  }
}

// One read; an interrupted one is made again unless a stop request interrupted it, so that the
// stop is seen.
template <typename ReadSome>
HostResult<std::size_t> read_once(ReadSome read_some) {
  while (true) {
    const ssize_t got = read_some();
    if (got >= 0) {
      return {static_cast<std::size_t>(got), HostError::None};
    }
    if (errno != EINTR || g_stop_signal != 0) {
      return {0, host_error(errno, Doing::Other)};
    }
  }
}

// All of `bytes`, put with `put_some(from, count, stored so far)` and continued after a partial
// or interrupted write; the count stored, with the error that ended it short.
template <typename PutSome>
HostResult<std::size_t> write_all(std::span<const char> bytes, PutSome put_some) {
  std::size_t stored = 0;
  while (stored < bytes.size()) {
    const ssize_t put = put_some(bytes.data() + stored, bytes.size() - stored, stored);
    if (put > 0) {
      stored += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0) {
      return {stored, host_error(errno, Doing::Writing)};
    }
    break;  // the kernel takes nothing more
  }
  return {stored, HostError::None};
}

EntryInfo entry_info(const struct stat& st) {
  EntryInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = EntryKind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::Directory;
  } else {
    info.kind = EntryKind::Other;
  }
  info.owner_writable = (st.st_mode & S_IWUSR) != 0;
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return info;
}

// A failed stat: only ENOENT (the entry is not there) and ENOTDIR (a directory on the path is
// not one) say that nothing is there. EIO, EACCES and the rest say nothing about it.
HostResult<EntryInfo> absent_or_error(int error) {
  if (error == ENOENT || error == ENOTDIR) {
    return {EntryInfo{}, HostError::None};
  }
  return {EntryInfo{}, host_error(error, Doing::Other)};
}

// Whether another process holds a lock on the open file that conflicts with our access. Both
// lock families are asked, since Linux keeps them apart; we keep none of them.
HostError lock_test(int fd, bool exclusive) {
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return HostError::Locked;
    }
    // A file system without flock support says nothing about locks.
  } else {
    ::flock(fd, LOCK_UN);
  }
  struct flock probe {};
  probe.l_type = exclusive ? F_WRLCK : F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
    return HostError::Locked;
  }
  return HostError::None;
}

// An area prepared ahead is copied through memory, a piece at a time, with calls of its own
// (preadv2, pwritev2, which nothing else here makes). Not with copy_file_range: an area's own
// lines come first in its file, so its bytes sit at other places in the file's pages than in
// the listing's, and the kernel's copy then took 1.4 times as long (1 GiB into 99 files, cold:
// 570 ms against 408 ms on one thread, 96-105 ms against 66-80 ms on eight).
constexpr std::size_t kCopyPiece = 128 * 1024;

// The calling thread's memory for the copy, page-aligned (the kernel copies into it fastest);
// nullptr when there is no memory for it.
char* copy_buffer() {
  constexpr std::size_t kPage = 4096;
  thread_local std::unique_ptr<char[]> memory;
  if (!memory) {
    try {
      memory = std::make_unique_for_overwrite<char[]>(kCopyPiece + kPage);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  const auto at = reinterpret_cast<std::uintptr_t>(memory.get());
  return memory.get() + ((kPage - at % kPage) % kPage);
}

// Open files the process may hold for work ahead to be tried: the pass needs a handful, the
// work ahead one per area prepared.
constexpr rlim_t kFilesForWorkAhead = 256;

class PosixFileSystem final : public FileSystem {
 public:
  std::optional<std::string> current_directory() override {
    // The program never changes its directory, so one answer serves the whole run (every open
    // asks, and a split can open tens of thousands of files).
    if (current_) {
      return current_;
    }
    std::vector<char> buffer(4096);
    while (true) {
      if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
        current_ = std::string(buffer.data());
        return current_;
      }
      if (errno != ERANGE) {
        return std::nullopt;
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  HostResult<std::vector<std::string>> list_directory(const std::string& path) override {
    HostResult<std::vector<std::string>> result;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      result.error = host_error(errno, Doing::Opening);
      if (result.error == HostError::NotFound) {
        result.error = HostError::NoDirectory;
      }
      return result;
    }
    while (true) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) {
          result.error = host_error(errno, Doing::Other);
        }
        break;
      }
      std::string name(entry->d_name);
      if (name != "." && name != "..") {
        result.value.push_back(std::move(name));
      }
    }
    ::closedir(dir);
    return result;
  }

  HostResult<EntryInfo> stat(const std::string& path) override {
    struct stat link_st {};
    if (::lstat(here(path), &link_st) != 0) {
      return absent_or_error(errno);
    }
    if (!S_ISLNK(link_st.st_mode)) {
      return {entry_info(link_st), HostError::None};
    }
    struct stat target_st {};
    HostResult<EntryInfo> info;
    if (::stat(here(path), &target_st) == 0) {
      info.value = entry_info(target_st);
    } else {
      // A link to nothing is an answer; a link whose target cannot be looked at (a loop of
      // links too) is not.
      info = absent_or_error(errno);
    }
    info.value.is_link = true;
    return info;
  }

  HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) override {
    const bool refuse = links == HostLinks::Refuse;
    // O_NONBLOCK: a FIFO opened for reading or writing would wait for a partner forever. It is
    // cleared again once the file is open.
    int flags = O_CLOEXEC | O_NONBLOCK | (refuse ? O_NOFOLLOW : 0);
    Doing doing = Doing::Creating;
    switch (how) {
      case HostOpen::Read:
        flags |= O_RDONLY;
        doing = Doing::Opening;
        break;
      case HostOpen::Write:
        // No O_TRUNC: the lock test comes before any change, and the caller cuts the file.
        flags |= O_WRONLY | O_CREAT;
        break;
      case HostOpen::Append:
        flags |= O_RDWR | O_CREAT;
        break;
      case HostOpen::Create:
        flags |= O_WRONLY | O_CREAT | O_EXCL;
        break;
    }
    int fd = -1;
    do {
      fd = ::open(here(path), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      return {-1, host_error(errno, doing, refuse)};
    }
    if (how == HostOpen::Create) {
      // O_EXCL made it just now: an empty regular file with one name, which nobody else can
      // have locked. Its device and inode are not asked (zero): nothing the program opened
      // before can be this new file.
      opened_fd_ = fd;
      opened_ = {};
      opened_.st_mode = S_IFREG | S_IWUSR | S_IRUSR;
      opened_.st_nlink = 1;
      return {fd, HostError::None};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      return fail(fd, host_error(errno, Doing::Other));
    }
    // O_NONBLOCK means nothing for a regular file; anything else gets ordinary blocking reads.
    if (!S_ISREG(st.st_mode)) {
      if (const int status = ::fcntl(fd, F_GETFL);
          status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        return fail(fd, host_error(errno, Doing::Other));
      }
    }
    // open(2) lets a directory be opened for reading; as a file it is refused.
    if (S_ISDIR(st.st_mode)) {
      return fail(fd, HostError::IsDirectory);
    }
    if (HostError locked = lock_test(fd, how != HostOpen::Read); locked != HostError::None) {
      return fail(fd, locked);
    }
    // The caller asks what the file is and how long right after the open: that is known.
    opened_fd_ = fd;
    opened_ = st;
    return {fd, HostError::None};
  }

  HostResult<std::size_t> read(HostHandle handle, std::span<char> into) override {
    return read_once([&] { return ::read(handle, into.data(), into.size()); });
  }

  HostResult<std::size_t> write(HostHandle handle, std::span<const char> bytes) override {
    forget(handle);
    return write_all(bytes, [handle](const char* from, std::size_t count, std::size_t) {
      return ::write(handle, from, count);
    });
  }

  HostResult<std::size_t> read_at(HostHandle handle, std::span<char> into,
                                  std::uint64_t offset) override {
    return read_once(
        [&] { return ::pread(handle, into.data(), into.size(), static_cast<off_t>(offset)); });
  }

  HostResult<std::size_t> write_at(HostHandle handle, std::span<const char> bytes,
                                   std::uint64_t offset) override {
    forget(handle);
    return write_all(bytes,
                     [handle, offset](const char* from, std::size_t count, std::size_t stored) {
                       return ::pwrite(handle, from, count, static_cast<off_t>(offset + stored));
                     });
  }

  HostResult<std::uint64_t> size(HostHandle handle) override {
    if (handle == opened_fd_) {
      return {static_cast<std::uint64_t>(opened_.st_size), HostError::None};
    }
    struct stat st {};
    if (::fstat(handle, &st) != 0) {
      return {0, host_error(errno, Doing::Other)};
    }
    return {static_cast<std::uint64_t>(st.st_size), HostError::None};
  }

  HostError truncate(HostHandle handle, std::uint64_t size) override {
    forget(handle);
    if (::ftruncate(handle, static_cast<off_t>(size)) != 0) {
      return host_error(errno, Doing::Writing);
    }
    return HostError::None;
  }

  HostError seek(HostHandle handle, std::uint64_t offset) override {
    if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return host_error(errno, Doing::Other);
    }
    return HostError::None;
  }

  HostResult<EntryInfo> identify(HostHandle handle) override {
    if (handle == opened_fd_) {
      return {entry_info(opened_), HostError::None};
    }
    struct stat st {};
    if (::fstat(handle, &st) != 0) {
      return {{}, host_error(errno, Doing::Other)};
    }
    return {entry_info(st), HostError::None};
  }

  HostError close(HostHandle handle) override {
    forget(handle);
    // Linux frees the descriptor even when close reports an error: never retry.
    if (::close(handle) != 0 && errno != EINTR) {
      return host_error(errno, Doing::Writing);
    }
    return HostError::None;
  }

  // read() touches nothing the other calls keep; write() only drops the answers kept for the
  // last file opened, atomically.
  bool io_alongside() const override { return true; }

  // Unnamed files need O_TMPFILE of the file system and the kernel copy; both are asked by the
  // first use, and a refusal drops the work ahead. Never where the process may hold only a few
  // open files: the unnamed files would take the ones the pass needs. SNIPLIST_NO_WORK_AHEAD set
  // and not empty turns it off (to compare, or for a file system that misbehaves).
  bool prepares_ahead() const override {
    const char* off = std::getenv("SNIPLIST_NO_WORK_AHEAD");
    if (off != nullptr && *off != '\0') {
      return false;
    }
    struct rlimit files {};
    return ::getrlimit(RLIMIT_NOFILE, &files) == 0 &&
           (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= kFilesForWorkAhead);
  }

  HostResult<HostHandle> create_unnamed(const std::string& directory) override {
    int fd = -1;
    do {
      fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      return {-1, host_error(errno, Doing::Writing)};
    }
    forget(fd);
    return {fd, HostError::None};
  }

  HostResult<std::size_t> copy_range(HostHandle from, std::uint64_t from_offset, HostHandle to,
                                     std::uint64_t to_offset, std::size_t count) override {
    forget(to);
    char* const buffer = copy_buffer();
    if (buffer == nullptr) {
      return {0, HostError::Other};  // no memory for it: the pass does the work
    }
    const std::size_t wanted = std::min(count, kCopyPiece);
    std::size_t held = 0;
    for (;;) {
      iovec into{.iov_base = buffer, .iov_len = wanted};
      const ssize_t got = ::preadv2(from, &into, 1, static_cast<off_t>(from_offset), 0);
      if (got >= 0) {
        held = static_cast<std::size_t>(got);
        break;
      }
      if (errno != EINTR) {
        return {0, host_error(errno, Doing::Other)};
      }
    }
    std::size_t written = 0;
    while (written < held) {
      iovec bytes{.iov_base = buffer + written, .iov_len = held - written};
      const ssize_t put = ::pwritev2(to, &bytes, 1, static_cast<off_t>(to_offset + written), 0);
      if (put > 0) {
        written += static_cast<std::size_t>(put);
      } else if (put == 0) {
        return {written, HostError::NoSpace};
      } else if (errno != EINTR) {
        return {written, host_error(errno, Doing::Writing)};
      }
    }
    return {written, HostError::None};
  }

  HostError link_unnamed(HostHandle handle, const std::string& path) override {
    // The unprivileged form: AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, here(path), AT_SYMLINK_FOLLOW) != 0) {
      return errno == EEXIST ? HostError::Exists : host_error(errno, Doing::Other);
    }
    return HostError::None;
  }

  std::uint64_t file_size_limit() const override {
    struct rlimit size {};
    if (::getrlimit(RLIMIT_FSIZE, &size) != 0 || size.rlim_cur == RLIM_INFINITY) {
      return UINT64_MAX;
    }
    return static_cast<std::uint64_t>(size.rlim_cur);
  }

  HostError remove(const std::string& path) override {
    if (::unlink(here(path)) != 0) {
      return host_error(errno, Doing::Other);
    }
    return HostError::None;
  }

 private:
  // A path to an entry of the current directory goes to the kernel as the entry's name alone,
  // so that it does not walk every directory from the root again (a split makes thousands).
  const char* here(const std::string& path) const {
    if (current_ && path.size() > current_->size() + 1 && path.starts_with(*current_) &&
        path[current_->size()] == '/' && current_->size() > 1 &&
        path.find('/', current_->size() + 1) == std::string::npos) {
      return path.c_str() + current_->size() + 1;
    }
    return path.c_str();
  }

  void forget(HostHandle handle) {
    int known = handle;
    opened_fd_.compare_exchange_strong(known, -1);
  }

  static HostResult<HostHandle> fail(int fd, HostError error) {
    ::close(fd);
    return {-1, error};
  }

 private:
  std::optional<std::string> current_;
  // The last file opened and what its fstat said then, until it is written to, cut or closed.
  std::atomic<int> opened_fd_ = -1;
  struct stat opened_ {};
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system() { return std::make_unique<PosixFileSystem>(); }

}  // namespace sniplist
