// The failures of the medium itself, the same whatever the operation: a lock, a read-only
// medium, a missing device or medium, an I/O fault.
#pragma once

#include <optional>

#include "failure/failure.hpp"
#include "host/file_system.hpp"

namespace sniplist {

// Nothing when the condition is not one of the medium's; the operation's own table decides.
std::optional<FailureNumber> medium_failure(HostError error);

}  // namespace sniplist
