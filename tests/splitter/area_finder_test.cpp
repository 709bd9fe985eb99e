#include "splitter/area_finder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "files/work_ahead.hpp"
#include "splitter/stretch_scouts.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sniplist {
namespace {

using std::string_literals::operator""s;

// The areas as the finder hands them out: where the pass meets each and goes on, and the file
// it makes of it.
struct Found {
  std::uint64_t starts_at;
  std::uint64_t resumes_at;
  std::string file;
  bool last;
};

struct FinderCase {
  const char* name;
  std::string areas;               // what follows the header's separator line
  std::vector<std::string> files;  // of the areas found, in order; the finding stops after them
  bool last_found = false;         // the last one found runs to the listing's end
};

void PrintTo(const FinderCase& c, std::ostream* out) { *out << c.name; }

const std::string kSep = "----------\r\n";
const std::string kHead = "H\r\n";

std::string file(const std::string& title, const std::string& body, bool closed) {
  return kHead + title + "\r\nR\r\n" + body + (closed ? "R\r\n" : "");
}

const std::vector<FinderCase> kCases = {
    {"PlainAreasEachEndedByASeparator",
     "A\r\n=\r\na1\r\na2\r\n" + kSep + "B\r\n=\r\n" + kSep + "C\r\n=\r\nc1\r\n",
     {file("A", "a1\r\na2\r\n", true), file("B", "", true), file("C", "c1\r\n", false)},
     true},
    {"TheUnderlineMayLookLikeASeparator",
     "A\r\n" + kSep + "a1\r\n" + kSep + "B\r\n=\r\n",
     {file("A", "a1\r\n", true), file("B", "", false)},
     true},
    {"ANineHyphenLineIsAnEntry",
     "A\r\n=\r\n---------\r\n" + kSep,
     {file("A", "---------\r\n", true)}},
    // Lines the rules change or decide: the area is the pass's, and so is all after it.
    {"ANulInAnEntry",
     "A\r\n=\r\na1\r\n" + kSep + "B\r\n=\r\nb\0x\r\n"s + kSep + "C\r\n=\r\n",
     {file("A", "a1\r\n", true)}},
    {"AnLfInsideAnEntryStaysInIt",
     "A\r\n=\r\na\nb\r\n\nc\r\nd\n" + kSep + "e\r\n" + kSep,
     {file("A", "a\nb\r\n\nc\r\nd\n" + kSep + "e\r\n", true)}},
    {"AnLfRightBeforeTheLineEnd", "A\r\n=\r\na\n\r\n" + kSep, {}},
    {"ACrAlone", "A\r\n=\r\na\rb\r\n" + kSep, {}},
    {"AnEndMark",
     "A\r\n=\r\na1\r\n" + kSep + "B\r\n=\r\nb1\r\n\x1A" + "junk\r\n",
     {file("A", "a1\r\n", true)}},
    {"ALastLineWithoutItsLineEnd",
     "A\r\n=\r\na1\r\n" + kSep + "B\r\n=\r\nb1",
     {file("A", "a1\r\n", true)}},
    {"ATitleWithAnLf", "A\nx\r\n=\r\na1\r\n" + kSep, {}},
    {"ASeparatorWithANul", "A\r\n=\r\na1\r\n----------\0\r\nB\r\n=\r\n"s, {}},
    {"ATooLongLine", "A\r\n=\r\n" + std::string(32768, 'x') + "\r\n" + kSep, {}},
    {"TheLongestLine",
     "A\r\n=\r\n" + std::string(32767, 'x') + "\r\n" + kSep,
     {file("A", std::string(32767, 'x') + "\r\n", true)}},
    {"TheListingEndsAfterATitle", "A\r\n=\r\na1\r\n" + kSep + "B\r\n", {file("A", "a1\r\n", true)}},
};

// Areas of lines of every length from 1 to 70 bytes, so that separators fall at every place in
// the 64-byte blocks the scan takes, over more than one window of the finder.
FinderCase long_areas() {
  FinderCase c{"LongAreasOverSeveralWindows", {}, {}, true};
  std::size_t length = 1;
  for (int area = 0; area < 7; ++area) {
    std::string title = "T";
    title += std::to_string(area);
    std::string body;
    const std::size_t lines = area % 2 == 0 ? 9000 + static_cast<std::size_t>(area) * 37 : 3;
    for (std::size_t i = 0; i < lines; ++i) {
      body += std::string(length, static_cast<char>('a' + i % 26)) + "\r\n";
      length = length % 70 + 1;
    }
    c.areas.append(title).append("\r\n=\r\n").append(body).append(area < 6 ? kSep : "");
    c.files.push_back(file(title, body, area < 6));
  }
  return c;
}

// The listing in stretches of every size from a byte on, scanned by none to several scouts: the
// finding joins them to the same areas whatever their borders cut (a CR LF, a separator's
// hyphens, a long line, the listing's end).
const std::vector<ListingScouting> kScoutings = {
    {.stretch = StretchScouts::kStretch, .scouts = 7},
    {.stretch = 1, .scouts = 3},
    {.stretch = 7, .scouts = 0},
    {.stretch = 64, .scouts = 2},
    {.stretch = 1000, .scouts = 5},
    {.stretch = 32771, .scouts = 1},
};

std::vector<Found> find_all(const std::string& listing, std::uint64_t from,
                            ListingScouting scouting, std::size_t most) {
  FakeFileSystem files;
  files.add_file("/L", listing);
  const HostHandle handle = files.open("/L", HostOpen::Read, HostLinks::Follow).value;
  std::vector<Found> found;
  {
    WorkAhead ahead(files, handle, "/", nullptr);
    AreaFinder finder(files, handle, from, listing.size(), "H", "R", scouting);
    while (std::optional<WorkAhead::Piece> piece = finder.next(ahead)) {
      std::string bytes = piece->head;
      bytes += listing.substr(piece->body_from, piece->body_size);
      bytes += piece->tail;
      found.push_back({piece->starts_at, piece->resumes_at, bytes, piece->last});
      if (found.size() > most) {
        break;
      }
    }
  }
  files.close(handle);
  return found;
}

class AreaFinderTest : public ::testing::TestWithParam<std::tuple<FinderCase, ListingScouting>> {};

TEST_P(AreaFinderTest, FindsThePlainAreasAndStopsAtTheFirstOther) {
  const auto& [c, scouting] = GetParam();
  const std::string header = "h\r\n" + kSep;
  const std::vector<Found> found =
      find_all(header + c.areas, header.size(), scouting, c.files.size());
  ASSERT_EQ(found.size(), c.files.size());
  std::uint64_t at = header.size();
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].file, c.files[i]) << "area " << i + 1;
    EXPECT_EQ(found[i].starts_at, at) << "area " << i + 1;
    at = found[i].resumes_at;
    EXPECT_EQ(found[i].last, c.last_found && i + 1 == found.size()) << "area " << i + 1;
  }
}

// Every case in every way of scouting, but the long areas in stretches of a few bytes.
std::vector<AreaFinderTest::ParamType> all_cases() {
  std::vector<AreaFinderTest::ParamType> cases;
  for (const ListingScouting& scouting : kScoutings) {
    for (const FinderCase& c : kCases) {
      cases.emplace_back(c, scouting);
    }
    if (scouting.stretch >= 64) {
      cases.emplace_back(long_areas(), scouting);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Listings, AreaFinderTest, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<AreaFinderTest::ParamType>& tried) {
                           const ListingScouting scouting = std::get<1>(tried.param);
                           return std::string(std::get<0>(tried.param).name) + "_Stretch" +
                                  std::to_string(scouting.stretch) + "Scouts" +
                                  std::to_string(scouting.scouts);
                         });

}  // namespace
}  // namespace sniplist
