#include "host/quiet_thread.hpp"

#include <pthread.h>
#include <sched.h>

#include <csignal>
#include <utility>

namespace sniplist {
namespace {

// Sent to one helper thread only; its handler does nothing, it only interrupts.
constexpr int kInterruptSignal = SIGURG;

extern "C" void interrupted(int) {}

}  // namespace

std::thread start_quiet_thread(std::function<void()> body) {
  // No SA_RESTART: the interrupted call returns instead of going on waiting.
  struct sigaction action {};
  action.sa_handler = interrupted;
  sigemptyset(&action.sa_mask);
  ::sigaction(kInterruptSignal, &action, nullptr);
  // A new thread starts with its creator's signal mask: block everything around the start, and
  // let the new thread take only the interruption.
  sigset_t all;
  sigfillset(&all);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  std::thread thread;
  try {
    thread = std::thread([body = std::move(body)] {
      sigset_t interrupt;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, kInterruptSignal);
      ::pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
      body();
    });
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

void interrupt_quiet_thread(std::thread& thread) {
  if (thread.joinable()) ::pthread_kill(thread.native_handle(), kInterruptSignal);
}

unsigned usable_cores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof(cores), &cores) != 0) {
    return 1;
  }
  const int count = CPU_COUNT(&cores);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace sniplist
