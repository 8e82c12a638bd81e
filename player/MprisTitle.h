// What a row shows for a track a media player describes: its xesam:title,
// else the decoded file name of its xesam:url, else the URL itself, else a
// fixed word, so no row is ever empty. Titles are cut to kMostTitleBytes on
// a character boundary.
//
// Pure functions; any thread.
#pragma once

#include "MprisValue.h"

#include <string>
#include <string_view>

namespace player {

constexpr size_t kMostTitleBytes = 1024;
constexpr const char* kUntitled = "(untitled)";

// From an a{sv} metadata dictionary (wrong types count as missing).
std::string MprisTrackTitle(const MprisValue& metadata);
// Whether the title is only a stand-in: no xesam:title, or one that is the
// URL or its file name (VLC's until it has read the file's tags).
bool MprisTitleIsProvisional(const MprisValue& metadata);
// mpris:trackid (an object path, or a string from a careless player), or "".
std::string MprisTrackId(const MprisValue& metadata);

// The last segment of a URL's path, percent-decoded; "" when it has none.
std::string UrlFileName(std::string_view url);

}  // namespace player
