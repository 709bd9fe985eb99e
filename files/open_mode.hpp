// How a numbered channel is opened.
#pragma once

namespace sniplist {

enum class OpenMode { Read, Write, Append };

}  // namespace sniplist
