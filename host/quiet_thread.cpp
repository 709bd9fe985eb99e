#include "host/quiet_thread.hpp"

#include <csignal>
#include <utility>

namespace sniplist {

std::thread start_quiet_thread(std::function<void()> body) {
  // A new thread starts with its creator's signal mask: block everything around the start.
  sigset_t all;
  sigfillset(&all);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  std::thread thread;
  try {
    thread = std::thread(std::move(body));
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace sniplist
