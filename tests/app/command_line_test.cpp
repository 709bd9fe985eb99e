/*
 * Pins down which argument text is answered in place of a split and what each outcome gives:
 * status 0 with the text on standard output, status 1 with one line on standard error when the
 * answer cannot be written, or no status at all when the text asks for a split.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "tests/support/fake_terminal.hpp"

namespace sniplist {
namespace {

TEST(CommandLineTest, OnlyTheWholeArgumentTextIsARequest) {
  struct Row {
    const char* text;
    Request request;
  };
  // The match is exact: another case, a blank at either end, a second word or one letter more
  // makes the text a split request, and so does no text.
  const Row rows[] = {
      {"--help", Request::Help},      {"--version", Request::Version}, {"", Request::Split},
      {"-h", Request::Split},         {"--HELP", Request::Split},      {"--help x", Request::Split},
      {" --help", Request::Split},    {"--help ", Request::Split},     {"./--help", Request::Split},
      {"--versions", Request::Split}, {"files.lst", Request::Split},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(request_of(row.text), row.request);
  }
}

TEST(CommandLineTest, AnswersGoToStandardOutputAsPlainText) {
  FakeTerminal help;
  EXPECT_EQ(answer_request("--help", help), 0);
  EXPECT_EQ(help.written(), help_text());
  EXPECT_TRUE(help.errors().empty());
  // Plain text for a pipe or a pager: LF line ends, no escape sequence, no code page 437 byte.
  EXPECT_TRUE(std::regex_search(help.written(), std::regex("^Usage: sniplist LISTING\n")));
  // Where char is signed, a byte from 0x80 up is negative and fails the lower bound; where it is
  // unsigned, it fails the upper one.
  for (const char c : help.written()) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
  }

  FakeTerminal version;
  EXPECT_EQ(answer_request("--version", version), 0);
  EXPECT_TRUE(
      std::regex_search(version.written(), std::regex("^sniplist [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.written();

  FakeTerminal run;
  EXPECT_EQ(answer_request("files.lst", run), std::nullopt);
  EXPECT_TRUE(run.written().empty());
}

TEST(CommandLineTest, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* request : {"--help", "--version"}) {
    SCOPED_TRACE(request);
    FakeTerminal full;
    full.set_answer_error(ENOSPC);
    EXPECT_EQ(answer_request(request, full), 1);
    EXPECT_EQ(full.errors(), "sniplist: write error: No space left on device\n");
  }
}

}  // namespace
}  // namespace sniplist
