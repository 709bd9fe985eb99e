#include "files/write_behind_on_demand.hpp"

#include "host/quiet_thread.hpp"

namespace sniplist {

WriteBehindOnDemand::WriteBehindOnDemand(FileSystem& files)
    : files_(files), wanted_(files.io_alongside()) {}

WriteBehind* WriteBehindOnDemand::thread() {
  if (!thread_) {
    thread_ = try_start_quiet_thread([this] { return std::make_unique<WriteBehind>(files_); });
    // Without it, the pass writes for itself from here on.
    if (!thread_) wanted_ = false;
  }
  return thread_.get();
}

}  // namespace sniplist
