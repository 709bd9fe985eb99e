// Whose name a file channel operation is given, which decides how its last component finds a
// directory entry.
#pragma once

namespace sniplist {

enum class NameOwner {
  // The user's names (the listing and its directories): an entry matches when its own name,
  // upper-cased and put through the 8+3 step, is the component, so FILES.LST finds files.lst
  // and LISTING.TEX finds listing.text.
  User,
  // The program's own names (TEMP.$$$, AREAn.TXT): only an entry that spells the very name, in
  // any letter case. AREA1.TXT.bak or TEMP.$$$.OLD merely shorten to one; they are a user's
  // files and are never opened, written or removed as the program's own.
  Program,
};

}  // namespace sniplist
