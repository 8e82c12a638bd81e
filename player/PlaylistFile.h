// Titles from a text file, one per line, for the in-memory player.
//
// Only a regular file is read (a FIFO or a device could block or never
// end), of at most kMaxPlaylistBytes and kMaxEntries titles; anything else
// is refused whole, with the reason.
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

constexpr size_t kMaxPlaylistBytes = 64u << 20;

// B_OK, or why the file could not be read or was refused (in *reason).
status_t LoadPlaylistFile(const std::string& path, std::vector<std::string>* titles,
    std::string* reason);

std::vector<std::string> ParsePlaylist(std::string_view text);

// The text with every invalid UTF-8 sequence and every NUL replaced by
// U+FFFD (one per offending byte).
std::string SanitizeUtf8(std::string_view text);

}  // namespace player
