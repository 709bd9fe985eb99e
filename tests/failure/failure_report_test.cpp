/*
 * Pins down the text a failure is reported with: the message for its number, the module and an
 * address, framed by CR LF. The tests build each Failure directly, without throwing it, and pass
 * it to functions that return strings. The address is checked for its shape and for telling two
 * raising places apart, not for a certain value.
 */
#include "failure/failure_report.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "failure/failure_texts.hpp"

namespace sniplist {
namespace {

// The two helpers share a number and differ only in where they build the Failure, so unequal
// locations can come from nothing else. Merging them would leave LocationNamesTheRaisingStep
// nothing to compare.
Failure raise_first() { return Failure(FailureNumber::InputPastEndOfFile); }
Failure raise_second() { return Failure(FailureNumber::InputPastEndOfFile); }

TEST(FailureReportTest, ReportLineHasTextModuleAndLocation) {
  const std::string report = failure_report_text(raise_first());
  // regex_match needs the whole report to fit, so extra text outside the CR LF pairs fails too.
  EXPECT_TRUE(std::regex_match(
      report, std::regex("\r\nInput past end of file in module SNIPLIST at address "
                         "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << report;
}

TEST(FailureReportTest, LocationNamesTheRaisingStep) {
  EXPECT_NE(failure_location(raise_first()), failure_location(raise_second()));
  // Two separate objects from one place agree: the location does not vary from call to call.
  EXPECT_EQ(failure_location(raise_first()), failure_location(raise_first()));
  // The segment half is fixed.
  EXPECT_EQ(failure_location(raise_first()).substr(0, 5),
            failure_location(raise_second()).substr(0, 5));
}

TEST(FailureReportTest, NumberWithoutTextIsUnprintable) {
  for (const int number : {1, 200, 255}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(failure_text(static_cast<FailureNumber>(number)), "Unprintable error");
  }
  const Failure odd(static_cast<FailureNumber>(200));
  // 19 is 2 for CR LF plus 17 for "Unprintable error".
  EXPECT_EQ(failure_report_text(odd).substr(0, 19), "\r\nUnprintable error");
}

TEST(FailureReportTest, EveryNumberHasItsOwnText) {
  struct Row {
    FailureNumber number;
    std::string_view text;
  };
  // The wording is spelled out here, not taken from the code under test, so a changed text shows
  // up.
  const Row rows[] = {
      {FailureNumber::IllegalFunctionCall, "Illegal function call"},
      {FailureNumber::OutOfMemory, "Out of memory"},
      {FailureNumber::OutOfStringSpace, "Out of string space"},
      {FailureNumber::DeviceFault, "Device fault"},
      {FailureNumber::BadFileNameOrNumber, "Bad file name or number"},
      {FailureNumber::FileNotFound, "File not found"},
      {FailureNumber::BadFileMode, "Bad file mode"},
      {FailureNumber::FileAlreadyOpen, "File already open"},
      {FailureNumber::DeviceIoError, "Device I/O error"},
      {FailureNumber::DiskFull, "Disk full"},
      {FailureNumber::InputPastEndOfFile, "Input past end of file"},
      {FailureNumber::BadFileName, "Bad file name"},
      {FailureNumber::TooManyFiles, "Too many files"},
      {FailureNumber::DeviceUnavailable, "Device unavailable"},
      {FailureNumber::PermissionDenied, "Permission denied"},
      {FailureNumber::DiskNotReady, "Disk not ready"},
      {FailureNumber::DiskMediaError, "Disk-media error"},
      {FailureNumber::PathFileAccessError, "Path/File access error"},
      {FailureNumber::PathNotFound, "Path not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(failure_text(row.number), row.text);
  }
}

}  // namespace
}  // namespace sniplist
