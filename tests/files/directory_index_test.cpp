/*
 * Checks name lookups in a directory that is read once and then answered from memory. The fixture
 * pairs a fake file system, which holds the entries, with an index that is handed it on every
 * find; the fake's log shows how often the directory was really listed. Once it has been read, a
 * change made to the fake stays unknown to the index until note_created, note_removed or forget is
 * called.
 */
#include "files/directory_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fake_file_system.hpp"

namespace sniplist {
namespace {

class DirectoryIndexTest : public ::testing::Test {
 protected:
  DirectoryIndexTest() { files_.add_directory("/run"); }

  // An empty result stands for not found; otherwise it is the entry in the directory's own
  // spelling, not the one asked for.
  std::string find(const std::string& component) {
    const DirectoryIndex::Found found = index_.find(files_, "/run", component);
    return found.found ? found.entry : "";
  }
  // Counts from the start of the log. GoogleTest builds a new fixture for each test, so no listing
  // carries over.
  long listings() const {
    const std::vector<std::string> log = files_.log();
    return std::count_if(log.begin(), log.end(),
                         [](const std::string& line) { return line.starts_with("list"); });
  }

  FakeFileSystem files_;
  DirectoryIndex index_;
};

TEST_F(DirectoryIndexTest, FindsTheFirstMatchInByteOrder) {
  files_.add_file("/run/area1.txt");
  files_.add_file("/run/Area1.txt");
  files_.add_file("/run/Downloads");
  // "Area1.txt" was added second but sorts first: 'A' (0x41) comes before 'a' (0x61).
  EXPECT_EQ(find("AREA1.TXT"), "Area1.txt");
  // Nine letters without a dot match through their 8+3 form: eight characters, then the ninth as
  // the extension.
  EXPECT_EQ(find("DOWNLOAD.S"), "Downloads");
  EXPECT_EQ(find("AREA2.TXT"), "");
  EXPECT_EQ(listings(), 1);  // one reading serves every question while nothing changes
}

// The directory is read once; what another program does to it afterwards is seen only once the
// system has contradicted the index and the caller has said so.
TEST_F(DirectoryIndexTest, ChangesByOthersAreSeenAfterAContradiction) {
  EXPECT_EQ(find("FILES.LST"), "");
  files_.add_file("/run/files.lst");  // another program adds it
  EXPECT_EQ(find("FILES.LST"), "");
  index_.forget("/run");
  EXPECT_EQ(find("FILES.LST"), "files.lst");
  files_.remove("/run/files.lst");
  index_.forget("/run");
  EXPECT_EQ(find("FILES.LST"), "");
  // Four lookups but three listings: one for the first lookup and one after each forget.
  EXPECT_EQ(listings(), 3);
}

TEST_F(DirectoryIndexTest, ExactBytesWinOverAnEarlierSpelling) {
  files_.add_file("/run/Area1.txt");
  files_.add_file("/run/AREA1.TXT");
  EXPECT_EQ(find("AREA1.TXT"), "AREA1.TXT");
}

TEST_F(DirectoryIndexTest, OwnChangesNeedNoNewReading) {
  files_.add_file("/run/area1.txt");
  EXPECT_EQ(find("AREA2.TXT"), "");
  // Taken after a lookup that has already read the directory, so the loop and the removal below
  // may add no listing.
  const long before = listings();
  for (int area = 2; area <= 50; ++area) {
    const std::string name = "AREA" + std::to_string(area) + ".TXT";
    ASSERT_EQ(find(name), "");
    files_.add_file("/run/" + name);
    // Without this notice the next find would still answer from the old reading and miss the file.
    index_.note_created("/run", name);
    ASSERT_EQ(find(name), name);
  }
  files_.remove("/run/area1.txt");
  index_.note_removed("/run", "area1.txt");
  EXPECT_EQ(find("AREA1.TXT"), "");
  EXPECT_EQ(listings(), before);
}

TEST_F(DirectoryIndexTest, RemovingTheFirstMatchFindsTheNext) {
  files_.add_file("/run/AREA1.TXT");
  files_.add_file("/run/area1.txt");
  EXPECT_EQ(find("AREA1.TXT"), "AREA1.TXT");
  files_.remove("/run/AREA1.TXT");
  index_.note_removed("/run", "AREA1.TXT");
  // note_removed drops a single spelling, so the other entry that fits the name can still be
  // found.
  EXPECT_EQ(find("AREA1.TXT"), "area1.txt");
}

TEST_F(DirectoryIndexTest, UnreadableDirectoryIsNotListed) {
  // Asks the index directly, since the helper looks in /run and drops listed, which tells an
  // unreadable directory from one without a match.
  const DirectoryIndex::Found found = index_.find(files_, "/missing", "X");
  EXPECT_FALSE(found.found);
  EXPECT_FALSE(found.listed);
}

}  // namespace
}  // namespace sniplist
