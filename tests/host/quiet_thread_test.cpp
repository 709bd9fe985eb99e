// A helper thread that cannot be had leaves the caller without one, and only then; a helper
// thread's rescue sees what ended its work, and nothing leaves the thread.
#include "host/quiet_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace sniplist {
namespace {

TEST(QuietThreadTest, ThreadStartsAndRuns) {
  std::atomic<bool> ran = false;
  // The flag is read only after the join: until then the thread may not have run yet, and it still
  // holds a reference to this local.
  std::thread thread =
      try_start_quiet_thread([&] { return start_quiet_thread([&] { ran = true; }); });
  ASSERT_TRUE(thread.joinable());
  thread.join();
  EXPECT_TRUE(ran);
}

TEST(QuietThreadTest, NoThreadOrNoMemoryGivesNothingStarted) {
  // A unique_ptr stands in for the thread here, so the starter's result may be of another type;
  // when the start fails, the caller gets that type's empty value, here nullptr.
  const auto no_thread = []() -> std::unique_ptr<int> {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  const auto no_memory = []() -> std::unique_ptr<int> { throw std::bad_alloc(); };
  EXPECT_EQ(try_start_quiet_thread(no_thread), nullptr);
  EXPECT_EQ(try_start_quiet_thread(no_memory), nullptr);
  // For a std::thread the empty value is one that is not joinable, which can be destroyed without
  // a join.
  EXPECT_FALSE(try_start_quiet_thread([]() -> std::thread { throw std::bad_alloc(); }).joinable());
}

TEST(QuietThreadTest, AnyOtherExceptionGoesToTheCaller) {
  // A logic_error is neither a std::system_error nor a std::bad_alloc, so it must not be taken for
  // a thread that could not be had.
  const auto broken = []() -> std::unique_ptr<int> { throw std::logic_error("broken"); };
  EXPECT_THROW(try_start_quiet_thread(broken), std::logic_error);
}

TEST(QuietThreadTest, RescueSeesWhatEndedTheWork) {
  std::string seen;
  // The rescue is given no argument. It has to run while the exception is still being handled, or
  // std::current_exception() would be null and there would be nothing to rethrow.
  const bool rescued = run_or_rescue([] { throw std::runtime_error("lost"); },
                                     [&] {
                                       try {
                                         std::rethrow_exception(std::current_exception());
                                       } catch (const std::runtime_error& error) {
                                         seen = error.what();
                                       }
                                     });
  EXPECT_TRUE(rescued);
  EXPECT_EQ(seen, "lost");
}

TEST(QuietThreadTest, WorkThatEndsWellIsNotRescued) {
  bool rescue_ran = false;
  EXPECT_FALSE(run_or_rescue([] {}, [&] { rescue_ran = true; }));
  EXPECT_FALSE(rescue_ran);
}

TEST(QuietThreadTest, ExceptionOutOfTheRescueIsDropped) {
  // The result is true although the rescue threw as well: it tells that the work failed, not that
  // the rescue succeeded.
  EXPECT_TRUE(
      run_or_rescue([] { throw std::runtime_error("lost"); }, [] { throw std::bad_alloc(); }));
}

}  // namespace
}  // namespace sniplist
