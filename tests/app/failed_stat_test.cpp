// A stat that fails for another reason than absence, at the two places where the run decides
// from an existence test what to delete: the probe and the end-of-run clean-up.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/run_sequence.hpp"
#include "console/text_console.hpp"
#include "failure/failure.hpp"
#include "files/file_channels.hpp"
#include "tests/support/fake_file_system.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/forwarding_file_system.hpp"

namespace sniplist {
namespace {

// Fails with Io every stat of one path: the first one only, or every one made while no file is
// open (the clean-up, after every channel is closed).
class BrokenStat final : public ForwardingFileSystem {
 public:
  enum class When { First, NothingOpen };

  BrokenStat(FileSystem& target, std::string path, When when)
      : ForwardingFileSystem(target), path_(std::move(path)), when_(when) {}

  HostResult<EntryInfo> stat(const std::string& path) override {
    if (path == path_ && (when_ == When::First ? ++seen_ == 1 : open_ == 0)) {
      return {{}, HostError::Io};
    }
    return ForwardingFileSystem::stat(path);
  }
  HostResult<HostHandle> open(const std::string& path, HostOpen how, HostLinks links) override {
    const HostResult<HostHandle> opened = ForwardingFileSystem::open(path, how, links);
    open_ += opened.ok() ? 1 : 0;
    return opened;
  }
  HostError close(HostHandle handle) override {
    --open_;
    return ForwardingFileSystem::close(handle);
  }

 private:
  std::string path_;
  When when_;
  int seen_ = 0;
  int open_ = 0;
};

class FailedStatTest : public ::testing::Test {
 protected:
  FailedStatTest() {
    files_.add_directory("/run");
    files_.set_current_directory("/run");
  }

  // The run up to its termination; the failure it ended with, if any.
  std::optional<FailureNumber> run(FileSystem& files, std::string_view name) {
    FileChannels channels(files);
    TextConsole console(terminal_);
    try {
      run_sequence(name, channels, console);
    } catch (const Failure& failure) {
      channels.close_all();
      return failure.number();
    }
    return std::nullopt;
  }

  FakeFileSystem files_;
  FakeTerminal terminal_{/*is_terminal=*/false};
};

// The probe deletes a listing it found empty only when it made it itself. A listing whose stat
// fails was not made by it: the run fails there, and the listing stays.
TEST_F(FailedStatTest, ProbeNeverDeletesAListingItCouldNotLookAt) {
  for (const std::string& bytes : {std::string(), std::string("\x1A rest")}) {
    SCOPED_TRACE(bytes.size());
    files_.add_file("/run/EMPTY.LST", bytes);
    BrokenStat files(files_, "/run/EMPTY.LST", BrokenStat::When::First);
    EXPECT_EQ(run(files, "EMPTY.LST"), FailureNumber::DeviceIoError);
    ASSERT_TRUE(files_.has("/run/EMPTY.LST"));
    EXPECT_EQ(files_.bytes("/run/EMPTY.LST"), bytes);
    EXPECT_EQ(terminal_.take_written().find("Cannot find"), std::string::npos);
  }
}

// The clean-up cannot tell whether TEMP.$$$ is there: the run does not end as if all were
// done with it left behind.
TEST_F(FailedStatTest, CleanUpThatCannotLookAtTheScratchFileFails) {
  std::string listing;
  for (int i = 0; i < 8; ++i) {
    listing += "header\r\n";
  }
  listing += "----------\r\ntitle\r\n====\r\nentry\r\n";
  files_.add_file("/run/FILES.LST", listing);
  BrokenStat files(files_, "/run/TEMP.$$$", BrokenStat::When::NothingOpen);
  EXPECT_EQ(run(files, "FILES.LST"), FailureNumber::DeviceIoError);
  EXPECT_TRUE(files_.has("/run/AREA1.TXT"));

  // Without the failure the same run removes it.
  FakeFileSystem clean;
  clean.add_directory("/run");
  clean.set_current_directory("/run");
  clean.add_file("/run/FILES.LST", listing);
  EXPECT_EQ(run(clean, "FILES.LST"), std::nullopt);
  EXPECT_FALSE(clean.has("/run/TEMP.$$$"));
  EXPECT_TRUE(clean.has("/run/AREA1.TXT"));
}

}  // namespace
}  // namespace sniplist
