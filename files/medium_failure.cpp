#include "files/medium_failure.hpp"

namespace sniplist {

std::optional<FailureNumber> medium_failure(HostError error) {
  switch (error) {
    case HostError::Locked:
    case HostError::WriteProtected:
      return FailureNumber::PermissionDenied;
    case HostError::NoDevice:
      return FailureNumber::DeviceUnavailable;
    case HostError::NoMedium:
      return FailureNumber::DiskNotReady;
    case HostError::MediumType:
      return FailureNumber::DiskMediaError;
    case HostError::Io:
      return FailureNumber::DeviceIoError;
    default:
      return std::nullopt;
  }
}

}  // namespace sniplist
