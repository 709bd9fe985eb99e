#include "failure/failure_report.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "failure/failure_texts.hpp"

namespace sniplist {
namespace {

Failure raise_first() { return Failure(FailureNumber::InputPastEndOfFile); }
Failure raise_second() { return Failure(FailureNumber::InputPastEndOfFile); }

TEST(FailureReportTest, ReportLineHasTextModuleAndLocation) {
  const std::string report = failure_report_text(raise_first());
  EXPECT_TRUE(std::regex_match(
      report, std::regex("\r\nInput past end of file in module SNIPLIST at address "
                         "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << report;
}

TEST(FailureReportTest, LocationNamesTheRaisingStep) {
  EXPECT_NE(failure_location(raise_first()), failure_location(raise_second()));
  EXPECT_EQ(failure_location(raise_first()), failure_location(raise_first()));
  // The segment half is fixed.
  EXPECT_EQ(failure_location(raise_first()).substr(0, 5),
            failure_location(raise_second()).substr(0, 5));
}

TEST(FailureReportTest, NumberWithoutTextIsUnprintable) {
  EXPECT_EQ(failure_text(std::uint8_t{1}), "Unprintable error");
  EXPECT_EQ(failure_text(std::uint8_t{255}), "Unprintable error");
  const Failure odd(static_cast<FailureNumber>(200));
  EXPECT_EQ(failure_report_text(odd).substr(0, 19), "\r\nUnprintable error");
}

TEST(FailureReportTest, EveryNamedNumberHasItsText) {
  for (const FailureText& entry : failure_text_table()) {
    SCOPED_TRACE(entry.number);
    EXPECT_EQ(failure_text(entry.number), entry.text);
    EXPECT_NE(entry.text, "Unprintable error");
  }
  EXPECT_EQ(failure_text(FailureNumber::DiskFull), "Disk full");
  EXPECT_EQ(failure_text(FailureNumber::PathFileAccessError), "Path/File access error");
}

}  // namespace
}  // namespace sniplist
