// The channels and the lookup on real files, through the POSIX file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "files/file_channels.hpp"
#include "files/host_lookup.hpp"
#include "host/posix_host.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/temp_dir.hpp"

namespace sniplist {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and 0x1A bytes as given. The stream closes on return, so the bytes
// are in the file before the test goes on. Relative paths land in the temporary directory, which
// is the current one during these tests.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that can't be opened reads as empty, so a test that cares whether the file is there has
// to ask for that separately.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another process holding a lock on a file until the holder is destroyed.
class LockHolder {
 public:
  // Both families are needed because on Linux flock and fcntl locks don't see each other: code
  // that tests for one kind would miss the other.
  enum class Kind { FlockExclusive, FlockShared, FcntlWrite, FcntlRead };

  // Forks a child that takes the lock, and returns only once the child has reported it. It has to
  // be another process, since fcntl locks don't conflict within one. One pipe carries the child's
  // answer, the other keeps the child waiting until the destructor closes it.
  LockHolder(const fs::path& path, Kind kind) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // Opened for both reading and writing, because an fcntl write lock needs a writable
      // descriptor and a read lock a readable one.
      const int fd = ::open(path.c_str(), O_RDWR);
      bool locked = fd >= 0;
      if (locked && (kind == Kind::FlockExclusive || kind == Kind::FlockShared)) {
        locked = ::flock(fd, kind == Kind::FlockExclusive ? LOCK_EX : LOCK_SH) == 0;
      } else if (locked) {
        // Start and length stay zero, and a length of zero reaches to the end of the file, so the
        // lock covers all of it.
        struct flock lock {};
        lock.l_type = kind == Kind::FcntlWrite ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        locked = ::fcntl(fd, F_SETLKW, &lock) == 0;
      }
      const char answer = locked ? 'y' : 'n';
      (void)!::write(ready[1], &answer, 1);
      // No byte is ever sent. The read returns at end of file, which can come only because the
      // child has closed its own copy of the writing end.
      char ignored;
      (void)!::read(release[0], &ignored, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    // Starts as a refusal, so a failed fork or a child that dies early counts as no lock. In those
    // cases the read meets end of file, as the parent has already closed its writing end.
    char answer = 'n';
    (void)!::read(ready[0], &answer, 1);
    ::close(ready[0]);
    if (answer != 'y') {
      throw std::runtime_error("the child could not lock");
    }
  }
  // Closing the pipe lets the child exit, which drops its lock. Waiting for it makes sure the lock
  // is gone before the next step of the test.
  ~LockHolder() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // A copy would close the same descriptor and wait for the same child twice.
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

class PosixFilesTest : public ::testing::Test {
 protected:
  // Gives the failure's text, or an empty string when the open succeeds. In that case the channel
  // stays open after the call.
  std::string failure_opening(std::string_view name, int channel, OpenMode mode,
                              NameOwner owner = NameOwner::Program) {
    return failure_of([&] { channels_.open(name, channel, mode, owner); });
  }
  // Runs the name rules and then the lookup, without opening anything, so a test can see which
  // host path a name leads to.
  HostPath find(std::string_view name) {
    HostLookup lookup(*files_);
    return lookup.find(apply_name_rules(name, NameUse::Open, *files_), NameOwner::User);
  }

  // The order of these members matters: the channels refer to the file system, so they are built
  // after it and destroyed before it, and the directory goes last.
  TempDir dir_;
  std::unique_ptr<FileSystem> files_ = make_posix_file_system();
  FileChannels channels_{*files_};
};

TEST_F(PosixFilesTest, LookupIgnoresCase) {
  write_file("files.lst", "x");
  fs::create_directory("Downloads");
  write_file("Downloads/listing.text", "y");
  const HostPath found = find("FILES.LST");
  EXPECT_EQ(found.path, (dir_.path() / "files.lst").string());
  EXPECT_TRUE(found.exists);
  // Host entries are matched by their 8+3 form: "Downloads" has nine letters and answers to
  // DOWNLOAD.S, "listing.text" to LISTING.TEX. The long spelling below is cut the same way and
  // finds the same file.
  EXPECT_EQ(find("DOWNLOAD.S\\LISTING.TEX").path,
            (dir_.path() / "Downloads" / "listing.text").string());
  EXPECT_EQ(find("downloads/listing.text").path,
            (dir_.path() / "Downloads" / "listing.text").string());
  const HostPath missing = find("area1.txt");
  // With no match the path ends in the upper-cased name, which is the one a new file would get.
  EXPECT_EQ(missing.path, (dir_.path() / "AREA1.TXT").string());
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(failure_of([&] { find("NODIR\\X.TXT"); }), "Path not found");
  // A plain file in the place of a directory counts as a missing path.
  EXPECT_EQ(failure_of([&] { find("FILES.LST\\X.TXT"); }), "Path not found");
}

// Needs a file system that tells upper from lower case, or the three spellings would be one file.
// Each file holds its own name, so its content shows which one was opened.
TEST_F(PosixFilesTest, LookupPrefersTheTypedSpellingThenByteOrder) {
  fs::create_directory("exact");
  fs::create_directory("order");
  for (const char* name : {"files.lst", "Files.lst", "FILES.LST"}) {
    write_file(fs::path("exact") / name, name);
  }
  for (const char* name : {"files.lst", "fILES.LST", "Files.lst"}) {
    write_file(fs::path("order") / name, name);
  }
  EXPECT_EQ(find("EXACT\\FILES.LST").path, (dir_.path() / "exact" / "FILES.LST").string());
  // No entry is spelled FILES.LST here, so byte order decides: "F" is 0x46 and "f" is 0x66, which
  // puts Files.lst first.
  EXPECT_EQ(find("ORDER\\FILES.LST").path, (dir_.path() / "order" / "Files.lst").string());
  EXPECT_EQ(find("order\\fILES.LST").path, (dir_.path() / "order" / "fILES.LST").string());
  // The channels use the same pick.
  channels_.open("ORDER\\FILES.LST", 1, OpenMode::Read);
  ASSERT_TRUE(channels_.reader(1).fill());
  EXPECT_EQ(channels_.reader(1).buffered(), "Files.lst");
  channels_.open("order\\fILES.LST", 2, OpenMode::Read);
  ASSERT_TRUE(channels_.reader(2).fill());
  EXPECT_EQ(channels_.reader(2).buffered(), "fILES.LST");
}

TEST_F(PosixFilesTest, CurrentDirectoryWithRefusedBytesWorks) {
  fs::create_directory("my+stuff;[1]");
  // The directory's name is full of bytes that a given name may not hold. It must work all the
  // same, because it is never put through the rules.
  fs::current_path("my+stuff;[1]");
  channels_.open("AREA1.TXT", 2, OpenMode::Write);
  channels_.write_line(2, "text");
  channels_.close(2);
  EXPECT_EQ(read_file(dir_.path() / "my+stuff;[1]" / "AREA1.TXT"), "text\r\n");
  EXPECT_TRUE(channels_.exists("area1.txt", NameOwner::Program));
}

TEST_F(PosixFilesTest, WritingEmptiesAndAppendingKeeps) {
  write_file("out.txt", "old content\r\n");
  channels_.open("OUT.TXT", 2, OpenMode::Write);
  channels_.close(2);
  EXPECT_EQ(read_file("out.txt"), "");

  // Far longer than the new text, so any old bytes left behind would show.
  write_file("out.txt", std::string(5000, 'o'));
  channels_.open("OUT.TXT", 2, OpenMode::Write);
  channels_.write_line(2, " 12 ");
  channels_.close(2);
  EXPECT_EQ(read_file("out.txt"), " 12 \r\n");

  write_file("out.txt", "old\r\n");
  channels_.open("OUT.TXT", 2, OpenMode::Append);
  channels_.write_line(2, "new");
  channels_.close(2);
  EXPECT_EQ(read_file("out.txt"), "old\r\nnew\r\n");

  // An end mark (0x1A) at the end gives way to the first appended text: "old" and "new" meet with
  // nothing between them.
  write_file("out.txt", "old\x1A");
  channels_.open("OUT.TXT", 2, OpenMode::Append);
  channels_.write_line(2, "new");
  channels_.close(2);
  EXPECT_EQ(read_file("out.txt"), "oldnew\r\n");
}

TEST_F(PosixFilesTest, AppendThenCloseLeavesTheFileAsItWas) {
  // Text, an end mark, fifty zero bytes and a second mark. Nothing of this may be cut when the
  // file is merely opened for appending, only once something is written.
  const std::string bytes = std::string("listing\r\n\x1A") + std::string(50, '\0') + "\x1A";
  write_file("list.txt", bytes);
  channels_.open("LIST.TXT", 1, OpenMode::Append, NameOwner::User);
  channels_.close_all();
  EXPECT_EQ(read_file("list.txt"), bytes);
  EXPECT_EQ(fs::file_size("list.txt"), bytes.size());

  // Appending to a missing name creates the file, even if no line follows.
  channels_.open("NEW.LST", 1, OpenMode::Append);
  channels_.close(1);
  ASSERT_TRUE(fs::exists("NEW.LST"));
  EXPECT_EQ(fs::file_size("NEW.LST"), 0U);
}

// A symbolic link and a hard link give the same file other names, so comparing paths would not
// find it. The file's identity has to be compared.
TEST_F(PosixFilesTest, SameFileOpenElsewhereByNameOrLink) {
  write_file("area1.txt", "listing");
  fs::create_symlink("area1.txt", "alias.lst");
  fs::create_hard_link("area1.txt", "hard.lst");
  channels_.open("AREA1.TXT", 1, OpenMode::Read, NameOwner::User);
  EXPECT_EQ(failure_opening("area1.txt", 3, OpenMode::Append), "File already open");
  EXPECT_EQ(failure_opening("ALIAS.LST", 3, OpenMode::Write, NameOwner::User), "File already open");
  EXPECT_EQ(failure_opening("HARD.LST", 3, OpenMode::Write), "File already open");
  EXPECT_EQ(failure_of([&] { channels_.remove("HARD.LST"); }), "File already open");
  // The refused opens included writing ones, so this shows that the check comes before the file is
  // emptied.
  EXPECT_EQ(read_file("area1.txt"), "listing");
  EXPECT_TRUE(fs::exists("hard.lst"));
}

TEST_F(PosixFilesTest, DeletingAMissingNameIsFileNotFound) {
  EXPECT_EQ(failure_of([&] { channels_.remove("AREA1.TXT"); }), "File not found");
  // A missing directory is reported as a missing file here, unlike in the lookup, which calls it a
  // missing path.
  EXPECT_EQ(failure_of([&] { channels_.remove("NODIR\\AREA1.TXT"); }), "File not found");
  write_file("area1.txt", "x");
  channels_.remove("AREA1.TXT");
  EXPECT_FALSE(fs::exists("area1.txt"));
}

// Root may write whatever the permission bits say, so the refusal can't be left to the system's
// open; the bits themselves have to be looked at.
TEST_F(PosixFilesTest, ReadOnlyFileHoldsEvenForRoot) {
  write_file("ro.txt", "precious");
  fs::permissions("ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(failure_opening("RO.TXT", 2, OpenMode::Write), "Path/File access error");
  EXPECT_EQ(failure_opening("RO.TXT", 2, OpenMode::Append), "Path/File access error");
  // POSIX lets a file be removed by the rights on its directory, so the system alone would allow
  // this one.
  EXPECT_EQ(failure_of([&] { channels_.remove("RO.TXT"); }), "Path/File access error");
  EXPECT_EQ(read_file("ro.txt"), "precious");
  EXPECT_EQ(failure_opening("RO.TXT", 1, OpenMode::Read), "");
}

TEST_F(PosixFilesTest, LockedFileIsPermissionDeniedAndUntouched) {
  struct LockCase {
    const char* name;
    LockHolder::Kind kind;
    OpenMode mode;
  };
  const LockCase cases[] = {
      {"flock, writing", LockHolder::Kind::FlockExclusive, OpenMode::Write},
      {"flock shared, writing", LockHolder::Kind::FlockShared, OpenMode::Write},
      {"flock, appending", LockHolder::Kind::FlockExclusive, OpenMode::Append},
      {"flock, reading", LockHolder::Kind::FlockExclusive, OpenMode::Read},
      {"fcntl, writing", LockHolder::Kind::FcntlWrite, OpenMode::Write},
      {"fcntl read lock, writing", LockHolder::Kind::FcntlRead, OpenMode::Write},
      {"fcntl, reading", LockHolder::Kind::FcntlWrite, OpenMode::Read},
  };
  write_file("locked.txt", "keep me");
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Lives for this block only, so the lock is gone before the content is read and the next
      // case begins.
      LockHolder lock("locked.txt", c.kind);
      EXPECT_EQ(failure_opening("LOCKED.TXT", 2, c.mode), "Permission denied");
      // A failed open must leave the channel free, as the next case uses the same number.
      EXPECT_FALSE(channels_.is_open(2));
    }
    EXPECT_EQ(read_file("locked.txt"), "keep me");
  }
  // A shared lock of another reader does not stop reading, and we hold no lock afterwards.
  {
    LockHolder lock("locked.txt", LockHolder::Kind::FlockShared);
    EXPECT_EQ(failure_opening("LOCKED.TXT", 1, OpenMode::Read), "");
  }
  const int fd = ::open("locked.txt", O_RDWR);
  ASSERT_GE(fd, 0);
  // Channel 1 is still open at this point. A flock it had kept would belong to another open of the
  // file and make this non-blocking request fail, even within one process.
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(PosixFilesTest, DiskFullKeepsWhatWasStored) {
  // A line takes 49 bytes with its line end, so 1000 bytes hold 20 whole lines (980 bytes) and the
  // first 20 bytes of the next.
  constexpr rlim_t kLimit = 1000;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    expected += "line " + std::to_string(1000 + i) + std::string(38, '.') + "\r\n";
  }
  // The file size limit is set in a child, so it cannot reach the other tests.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The exit code tells the parent what happened: 0 for the expected failure with the channel
    // closed, 1 if the limit could not be set, 2 if nothing failed, 3 for another failure or a
    // channel still open.
    int code = 1;
    // Going over this limit raises SIGXFSZ, which would kill the child. With the signal ignored,
    // the write returns an error instead.
    const rlimit limit{kLimit, kLimit};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      try {
        channels_.open("OUT.TXT", 2, OpenMode::Write);
        for (int i = 0; i < 100; ++i) {
          channels_.write_line(2, "line " + std::to_string(1000 + i) + std::string(38, '.'));
        }
        // Inside the try as well, since text still held back may meet the limit only when the
        // channel closes.
        channels_.close(2);
        code = 2;
      } catch (const Failure& failure) {
        code = failure.number() == FailureNumber::DiskFull && !channels_.is_open(2) ? 0 : 3;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The cut falls in the middle of a line: what fitted is kept, not rolled back to the last whole
  // line.
  EXPECT_EQ(read_file("OUT.TXT"), expected.substr(0, kLimit));
}

TEST_F(PosixFilesTest, PlantedLinkIsRefusedAndItsTargetUntouched) {
  write_file("target.txt", "secret");
  fs::create_symlink("target.txt", "temp.$$$");
  fs::create_symlink("nowhere.txt", "AREA1.TXT");
  EXPECT_EQ(failure_opening("TEMP.$$$", 2, OpenMode::Write), "Path/File access error");
  EXPECT_EQ(failure_opening("TEMP.$$$", 2, OpenMode::Append), "Path/File access error");
  // This link leads to nothing. An open that followed it would create nowhere.txt, which the check
  // below rules out.
  EXPECT_EQ(failure_opening("AREA1.TXT", 2, OpenMode::Write), "Path/File access error");
  EXPECT_EQ(read_file("target.txt"), "secret");
  EXPECT_FALSE(fs::exists("nowhere.txt"));
  // Below the channels, the open itself refuses the link too, so a link planted after the
  // channels looked cannot redirect the write either.
  const HostResult<HostHandle> opened =
      files_->open((dir_.path() / "temp.$$$").string(), HostOpen::Write, HostLinks::Refuse);
  EXPECT_EQ(opened.error, HostError::IsLink);
  EXPECT_EQ(read_file("target.txt"), "secret");
  // The listing may be a link.
  EXPECT_EQ(failure_opening("TEMP.$$$", 1, OpenMode::Read, NameOwner::User), "");
}

// A loop of links names nothing that can be had, but it is not nothing: every lookup of it fails
// (never "not there", which would let the run create or delete on a guess), and the links stay.
TEST_F(PosixFilesTest, LinkLoopIsAFailureNotAMissingFile) {
  fs::create_symlink("LOOP.LST", "LOOP.LST");
  // Two links that lead to each other through names differing only in case, so both spellings
  // match the same 8+3 name.
  fs::create_symlink("area1.txt", "AREA1.TXT");
  fs::create_symlink("AREA1.TXT", "area1.txt");
  const HostResult<EntryInfo> looked = files_->stat((dir_.path() / "LOOP.LST").string());
  EXPECT_EQ(looked.error, HostError::LinkLoop);
  EXPECT_EQ(failure_of([&] { channels_.exists("loop.lst", NameOwner::User); }),
            "Path/File access error");
  EXPECT_EQ(failure_of([&] { channels_.exists("AREA1.TXT", NameOwner::Program); }),
            "Path/File access error");
  EXPECT_EQ(failure_opening("loop.lst", 1, OpenMode::Read, NameOwner::User),
            "Path/File access error");
  EXPECT_EQ(failure_opening("AREA1.TXT", 2, OpenMode::Write), "Path/File access error");
  EXPECT_EQ(failure_of([&] { channels_.remove_own("AREA1.TXT"); }), "Path/File access error");
  // Reads the link itself without following it, so it works on a loop.
  EXPECT_EQ(fs::read_symlink("LOOP.LST"), "LOOP.LST");
  EXPECT_EQ(fs::read_symlink("AREA1.TXT"), "area1.txt");
  EXPECT_EQ(fs::read_symlink("area1.txt"), "AREA1.TXT");
}

TEST_F(PosixFilesTest, DirectoryNameOpenedAsAFile) {
  fs::create_directory("sub");
  EXPECT_EQ(failure_opening("SUB", 1, OpenMode::Read), "Path/File access error");
  EXPECT_EQ(failure_opening("SUB", 1, OpenMode::Write), "Path/File access error");
  EXPECT_EQ(failure_opening("SUB", 1, OpenMode::Append), "Path/File access error");
  // The contrast to the directory: a name with nothing behind it has its own failure.
  EXPECT_EQ(failure_opening("NONE.TXT", 1, OpenMode::Read), "File not found");
}

TEST_F(PosixFilesTest, HostErrorsOfTheFileSystem) {
  const std::string here = dir_.path().string();
  fs::create_directory("sub");
  write_file("plain", "abc");
  EXPECT_EQ(files_->open(here + "/none", HostOpen::Read, HostLinks::Follow).error,
            HostError::NotFound);
  EXPECT_EQ(files_->open(here + "/nodir/x", HostOpen::Read, HostLinks::Follow).error,
            HostError::NotFound);
  // The same missing directory gives another error when writing: a reader learns that the file
  // isn't there, a writer that there is no place to put it.
  EXPECT_EQ(files_->open(here + "/nodir/x", HostOpen::Write, HostLinks::Follow).error,
            HostError::NoDirectory);
  EXPECT_EQ(files_->open(here + "/plain/x", HostOpen::Append, HostLinks::Follow).error,
            HostError::NoDirectory);
  EXPECT_EQ(files_->open(here + "/sub", HostOpen::Read, HostLinks::Follow).error,
            HostError::IsDirectory);
  // A file to be made new: anything under the name, a link to nothing too, stops it.
  fs::create_symlink("nowhere", "dangling");
  for (const char* taken : {"plain", "sub", "dangling"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(files_->open(here + "/" + taken, HostOpen::Create, HostLinks::Refuse).error,
              HostError::Exists);
  }
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(read_file("plain"), "abc");
  EXPECT_EQ(files_->list_directory(here + "/nodir").error, HostError::NoDirectory);
  EXPECT_EQ(files_->remove(here + "/none"), HostError::NotFound);
  EXPECT_EQ(files_->stat(here + "/sub").value.kind, EntryKind::Directory);
  // A missing entry is an answer of stat, not an error: it comes back as a kind in the value.
  EXPECT_EQ(files_->stat(here + "/none").value.kind, EntryKind::Missing);
  EXPECT_EQ(files_->current_directory(), here);

  const HostResult<HostHandle> opened =
      files_->open(here + "/plain", HostOpen::Append, HostLinks::Refuse);
  ASSERT_TRUE(opened.ok());
  // Three bytes, the length of "abc": opening for appending has neither emptied nor extended the
  // file.
  EXPECT_EQ(files_->size(opened.value).value, 3U);
  // An open handle and a path give the same inode for one file, so the two can be compared.
  EXPECT_EQ(files_->identify(opened.value).value.inode, files_->stat(here + "/plain").value.inode);
  EXPECT_EQ(files_->close(opened.value), HostError::None);
}

}  // namespace
}  // namespace sniplist
