// Titles from a text file, one per line, for the in-memory player.
//
// Lines end at '\n'; a trailing '\r' is dropped, and so are empty lines. A
// title may be any length. Bytes that are not valid UTF-8 (and NUL, which a
// message string cannot carry) are replaced by U+FFFD each, so they show
// as a visible mark instead of breaking the text that follows.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <string_view>
#include <vector>

namespace player {

// B_OK, or the errno-based reason the file could not be read (in *reason).
status_t LoadPlaylistFile(const std::string& path, std::vector<std::string>* titles,
    std::string* reason);

std::vector<std::string> ParsePlaylist(std::string_view text);

// The text with every invalid UTF-8 sequence and every NUL replaced by
// U+FFFD (one per offending byte).
std::string SanitizeUtf8(std::string_view text);

}  // namespace player
