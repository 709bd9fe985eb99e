// The text-mode colour numbers the screens paint with, by name; the renderer shows each as the
// terminal colour of the same name.
#pragma once

namespace sniplist::colour {

inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

}  // namespace sniplist::colour
