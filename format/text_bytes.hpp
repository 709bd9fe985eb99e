// The bytes the line rules act on: the line end (CR, with or without its LF), the LF that stays
// inside a line, the NUL dropped from it, and the end mark (0x1A) after which nothing counts.
// The listing reader scans for them; the file channels look for the end mark of a file opened
// for appending.
#pragma once

namespace sniplist {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kNul = '\0';
inline constexpr char kEndMark = '\x1A';

}  // namespace sniplist
