#include "files/medium_failure.hpp"

#include <cerrno>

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

int system_error_of(HostError error) {
  switch (error) {
    case HostError::NotFound:
    case HostError::NoDirectory:  // mostly a directory that is missing, seldom one that is a file
      return ENOENT;
    case HostError::AccessDenied:
      return EACCES;
    case HostError::IsDirectory:
      return EISDIR;
    case HostError::NoSpace:
    case HostError::DirectoryFull:
      return ENOSPC;
    case HostError::TooLarge:
      return EFBIG;
    case HostError::IsLink:
    case HostError::LinkLoop:
      return ELOOP;
    case HostError::WriteProtected:
      return EROFS;
    case HostError::Io:
      return EIO;
    case HostError::NoMedium:
      return ENOMEDIUM;
    case HostError::MediumType:
      return EMEDIUMTYPE;
    case HostError::NoDevice:
      return ENXIO;
    default:
      return 0;  // a lock, a short write, or a condition without an errno of its own
  }
}

}  // namespace sniplist
