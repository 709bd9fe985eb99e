/*
 * Turns a host error into the failure number that an operation reports, and separately into an
 * errno value for the diagnostic. The tables for opening, writing and deleting test their own
 * conditions and hand the rest to medium_failure, while reading asks it straight away. An empty
 * answer there sends the error on to the operation's own fallback, so a condition without a case
 * still gets a number. The functions keep no state and may be called in any order.
 */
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

FailureNumber open_failure(OpenMode mode, HostError error) {
  if (error == HostError::NoDirectory) {
    return FailureNumber::PathNotFound;
  }
  if (std::optional<FailureNumber> medium = medium_failure(error)) {
    return *medium;
  }
  // These mean that something stands at the path but may not be opened as a file. Reading a
  // directory therefore gives PathFileAccessError, while reading a missing name gives
  // FileNotFound.
  const bool refused = error == HostError::AccessDenied || error == HostError::IsDirectory ||
                       error == HostError::IsLink || error == HostError::LinkLoop;
  switch (mode) {
    case OpenMode::Read:
      return refused ? FailureNumber::PathFileAccessError : FailureNumber::FileNotFound;
    case OpenMode::Write:
      // Whatever is neither the medium's nor a refusal ends as TooManyFiles, so DirectoryFull and
      // FileLimit share one number here.
      return refused ? FailureNumber::PathFileAccessError : FailureNumber::TooManyFiles;
    case OpenMode::Append:
      return error == HostError::DirectoryFull ? FailureNumber::TooManyFiles
                                               : FailureNumber::PathFileAccessError;
  }
  // Each OpenMode enumerator returns inside the switch, so only a value outside the enumeration
  // gets here.
  return FailureNumber::PathFileAccessError;
}

FailureNumber read_failure(HostError error) {
  return medium_failure(error).value_or(FailureNumber::PathFileAccessError);
}

FailureNumber write_failure(HostError error) {
  // Since None counts as a full disk, call this only once a write is known to have failed or
  // fallen short.
  if (error == HostError::NoSpace || error == HostError::TooLarge || error == HostError::None) {
    return FailureNumber::DiskFull;  // None: the medium took fewer bytes than given
  }
  if (std::optional<FailureNumber> medium = medium_failure(error)) {
    return *medium;
  }
  if (error == HostError::AccessDenied) {
    return FailureNumber::PathFileAccessError;
  }
  return FailureNumber::DeviceIoError;
}

FailureNumber delete_failure(HostError error) {
  if (std::optional<FailureNumber> medium = medium_failure(error)) {
    return *medium;
  }
  if (error == HostError::AccessDenied || error == HostError::LinkLoop) {
    return FailureNumber::PathFileAccessError;
  }
  // NoDirectory lands here too: a missing directory is FileNotFound when deleting, but
  // PathNotFound when opening.
  return FailureNumber::FileNotFound;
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
      // ENOMEDIUM and EMEDIUMTYPE are Linux errno values that POSIX does not define.
      return ENOMEDIUM;
    case HostError::MediumType:
      return EMEDIUMTYPE;
    case HostError::NoDevice:
      return ENXIO;
    case HostError::FileLimit:
      return EMFILE;
    case HostError::SystemLimit:
      return ENFILE;
    default:
      return 0;  // a lock, a short write, or a condition without an errno of its own
  }
}

}  // namespace sniplist
