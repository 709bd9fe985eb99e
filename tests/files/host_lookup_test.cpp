#include "files/host_lookup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "failure/failure.hpp"
#include "failure/failure_texts.hpp"
#include "tests/support/failure_of.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sniplist {
namespace {
class LookupTest : public ::testing::Test {
 protected:
  LookupTest() { files_.set_current_directory("/work"); }

  HostPath find(std::string_view name) {
    return lookup_.find(apply_name_rules(name, NameUse::Open, files_), NameOwner::User);
  }
  std::string failure_finding(std::string_view name) {
    return failure_of([&] { find(name); });
  }

  FakeFileSystem files_;
  HostLookup lookup_{files_};
};

TEST_F(LookupTest, MatchesWithoutRegardToCase) {
  files_.add_file("/work/files.lst");
  files_.add_file("/work/Downloads/listing.text");
  const HostPath found = find("FILES.LST");
  EXPECT_EQ(found.path, "/work/files.lst");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(find("\\work\\downloads\\listing.text").path, "/work/Downloads/listing.text");
}

// Of several entries the name finds, the one the user meant: typed bytes, upper-cased bytes,
// the whole part in another case, the 8+3 form, then byte order.
TEST_F(LookupTest, NearestToWhatWasTypedWins) {
  struct Case {
    const char* typed;
    std::vector<const char*> entries;
    const char* found;
  };
  const Case cases[] = {
      {"files.lst", {"FILES.LST", "Files.lst", "files.lst"}, "files.lst"},
      {"files.lst", {"FILES.LST", "Files.lst"}, "FILES.LST"},
      {"Files.lst", {"FILES.LST", "fILES.LST", "files.lst"}, "FILES.LST"},
      {"files.lst", {"fILES.LST", "Files.lst"}, "Files.lst"},
      // listing.texas comes first in byte order, and shortens to LISTING.TEX as well.
      {"listing.text", {"listing.texas", "listing.text"}, "listing.text"},
      {"listing.text", {"LISTING.TEX", "listing.texas"}, "LISTING.TEX"},
      {"LISTING.TEXT", {"Listing.Text", "LISTING.TEX", "listing.texas"}, "Listing.Text"},
      {"listing.tex", {"listing.texas", "listing.text"}, "listing.texas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeFileSystem files;
    files.set_current_directory("/work");
    for (const char* entry : c.entries) files.add_file(std::string("/work/d/") + entry);
    const FullName name = apply_name_rules(std::string("d/") + c.typed, NameUse::Open, files);
    // A lookup that has read the directory before answers as one that reads it now.
    HostLookup fresh(files);
    EXPECT_EQ(fresh.find(name, NameOwner::User).path, std::string("/work/d/") + c.found);
    EXPECT_EQ(fresh.find(name, NameOwner::User).path, std::string("/work/d/") + c.found);
  }
}

// The answer says how its entry was picked: how many the name finds, and whether only the 8+3
// form or byte order told the one taken apart from the others.
TEST_F(LookupTest, AnswerTellsHowItsEntryWasPicked) {
  struct Case {
    const char* typed;
    std::vector<const char*> entries;
    std::size_t matches;
    bool by_form_or_order;
    bool by_byte_order;
  };
  const Case cases[] = {
      {"files.lst", {"files.lst"}, 1, false, false},
      {"files.lst", {"FILES.LST", "files.lst"}, 2, false, false},
      {"files.lst", {"fILES.LST", "Files.lst"}, 2, true, true},
      {"listing.texa", {"LISTING.TEX", "listing.text"}, 2, true, false},
      {"listing.tex", {"listing.texas", "listing.text"}, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeFileSystem files;
    files.set_current_directory("/work");
    for (const char* entry : c.entries) files.add_file(std::string("/work/d/") + entry);
    HostLookup lookup(files);
    const Pick pick = lookup
                          .find(apply_name_rules(std::string("d/") + c.typed, NameUse::Open, files),
                                NameOwner::User)
                          .pick;
    EXPECT_EQ(pick.matches, c.matches);
    EXPECT_EQ(pick.by_form_or_order, c.by_form_or_order);
    EXPECT_EQ(pick.by_byte_order, c.by_byte_order);
  }
}

TEST_F(LookupTest, DirectoriesOnTheWayAreMatchedAsTyped) {
  files_.add_file("/work/LISTS/files.lst");
  files_.add_file("/work/lists/files.lst");
  files_.add_file("/work/Download.s/files.lst");
  files_.add_file("/work/Downloads/files.lst");
  EXPECT_EQ(find("lists/files.lst").path, "/work/lists/files.lst");
  EXPECT_EQ(find("LISTS/files.lst").path, "/work/LISTS/files.lst");
  EXPECT_EQ(find("downloads/files.lst").path, "/work/Downloads/files.lst");
}

TEST_F(LookupTest, MissingLastComponentKeepsItsUpperCaseBytes) {
  files_.add_directory("/work");
  const HostPath found = find("area1.txt");
  EXPECT_EQ(found.path, "/work/AREA1.TXT");
  EXPECT_FALSE(found.exists);
}

TEST_F(LookupTest, MissingOrNonDirectoryOnThePathIsPathNotFound) {
  files_.add_file("/work/plain.txt");
  EXPECT_EQ(failure_finding("nodir\\x.txt"), "Path not found");
  EXPECT_EQ(failure_finding("plain.txt\\x.txt"), "Path not found");
  EXPECT_EQ(failure_finding("\\nodir\\sub\\x.txt"), "Path not found");
}

// Asked only whether anything is there, a name that names nothing is an answer: the refusal
// the open would meet, given back, not thrown. finds_no_entry, which the probe takes as "no
// such file", raises it instead.
TEST_F(LookupTest, NameThatNamesNothingIsAnAnswerOrTheFailureOfTheOpen) {
  files_.add_file("/work/good.lst");
  files_.add_link("/work/gone.lst", "/work/nothing");
  files_.add_directory("/work/sub");
  const struct {
    const char* name;
    bool exists;
    const char* refusal;   // what entry_of gives back, "" for none
    const char* no_entry;  // finds_no_entry's answer, "true"/"false", or its failure
  } cases[] = {
      {"GOOD.LST", true, "", "false"},
      {"GONE.LST", true, "", "false"},
      {"SUB", true, "", "false"},
      {"MISSING.LST", false, "", "true"},
      {"A.B.C", false, "Bad file name", "Bad file name"},
      {"NODIR\\X.LST", false, "Path not found", "Path not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryAnswer answer = lookup_.entry_of(c.name, NameOwner::User);
    EXPECT_EQ(answer.refusal ? std::string(failure_text(answer.refusal->number())) : "", c.refusal);
    EXPECT_EQ(lookup_.exists(c.name, NameOwner::User), c.exists);
    std::string no_entry;
    const std::string failure = failure_of(
        [&] { no_entry = lookup_.finds_no_entry(c.name, NameOwner::User) ? "true" : "false"; });
    EXPECT_EQ(failure.empty() ? no_entry : failure, c.no_entry);
  }
}

TEST_F(LookupTest, WildcardMatchesInByteOrderOfEntries) {
  files_.add_file("/work/AREA1.TXT");
  files_.add_file("/work/area2.txt");
  files_.add_file("/work/AREA10.TXT");
  files_.add_file("/work/area.txt");
  files_.add_file("/work/area1.lst");
  const auto matches = [&](std::string_view pattern) {
    // Another lookup each time: the index of one would not know the file added below.
    HostLookup lookup(files_);
    return lookup.find_matches(apply_name_rules(pattern, NameUse::Delete, files_), NameOwner::User)
        .paths;
  };
  // "?" also matches the end of the part, as the old directory search did.
  EXPECT_EQ(matches("area?.txt"),
            (std::vector<std::string>{"/work/AREA1.TXT", "/work/area.txt", "/work/area2.txt"}));
  EXPECT_EQ(matches("AREA*.*").size(), 5U);
  EXPECT_EQ(matches("*.LST"), (std::vector<std::string>{"/work/area1.lst"}));
  // Without an extension in the pattern only names without one match.
  EXPECT_TRUE(matches("AREA*").empty());
  EXPECT_EQ(matches("area1.txt"), (std::vector<std::string>{"/work/AREA1.TXT"}));
  files_.add_file("/work/Area1.txt");
  EXPECT_EQ(matches("area1.txt"), (std::vector<std::string>{"/work/AREA1.TXT", "/work/Area1.txt"}));
}

}  // namespace
}  // namespace sniplist
