// Whether a piece of text is followed by a line end (CR LF in a file, the next row on the
// screen): said with a name at every call, not with a bare true or false.
#pragma once

namespace sniplist {

enum class LineEnd { No, Yes };

}  // namespace sniplist
