#pragma once
// The defaults the window starts with, which the command line shares. (The
// texts of the core's messages are in message_texts.h.)

#include <string_view>

namespace zormin {

// The window's defaults at every start, which the command line shares.
inline constexpr std::string_view kDefaultSubFolder = "NewFolder";
inline constexpr std::string_view kDefaultFileType = "*.htm";


}  // namespace zormin
