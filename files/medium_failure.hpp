// The failures of the medium itself, the same whatever the operation: a lock, a read-only
// medium, a missing device or medium, an I/O fault. And the system's reason behind any host
// condition, for the plain diagnostic after the run.
#pragma once

#include <optional>

#include "failure/failure.hpp"
#include "files/open_mode.hpp"
#include "host/file_system.hpp"

namespace sniplist {

// Nothing when the condition is not one of the medium's; the operation's own table decides.
std::optional<FailureNumber> medium_failure(HostError error);

// What each operation fails with for a host condition, the medium's own failures first.
FailureNumber open_failure(OpenMode mode, HostError error);
// Reading: a refusal for any reason but the medium's is an access refusal.
FailureNumber read_failure(HostError error);
// Writing out a buffer, cutting a file, closing it.
FailureNumber write_failure(HostError error);
FailureNumber delete_failure(HostError error);

// The errno value that the condition stands for; 0 for none (a lock, a short write, no error).
int system_error_of(HostError error);

// The failure `number`, raised for the host condition `error`, with the system's reason.
inline Failure host_failure(FailureNumber number, HostError error,
                            CallSite site = CallSite::here()) {
  return Failure(number, site).because(system_error_of(error));
}

}  // namespace sniplist
