// The parts of a host path ("/"-separated, as the file system takes it), as text: no look at the
// file system. Shared by the channels, the failure report (a source file's name) and the fakes.
#pragma once

#include <string>
#include <string_view>

namespace sniplist {

// What follows the last "/", or the whole path without one.
inline std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// What comes before the last "/": "/" for a name in the root or a path without one.
inline std::string parent_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string_view::npos ? std::string("/")
                                                       : std::string(path.substr(0, slash));
}

}  // namespace sniplist
