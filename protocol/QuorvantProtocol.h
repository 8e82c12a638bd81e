// What the three programs say to each other: the front end's and the
// player's signatures, the remote's key codes, and the player requests
// (command codes, property names, reply fields). Each row here is part of
// the wire contract; change one only together with every peer.
#pragma once

#include <AppDefs.h>
#include <Message.h>
#include <SupportDefs.h>

namespace quorvant {

// Application signatures.
inline constexpr const char* kFrontEndSignature = "application/x-vnd.orvel-quorvant";
inline constexpr const char* kPlayerSignature = "application/x-vnd.Tamvik-Wavrix";

// Remote keys: the `what` of a one-way message to the front end.
inline constexpr uint32 kKeyUp = FourCC("xxUp");      // 0x78785570
inline constexpr uint32 kKeyDown = FourCC("xDwn");    // 0x7844776e
inline constexpr uint32 kKeyOk = FourCC("xxOk");      // 0x78784f6b
inline constexpr uint32 kKeyCancel = FourCC("xCan");  // 0x7843616e

// Player requests. Playlist requests carry "Entry" (index or direct), then
// "Playlist" (direct); transport requests carry the one direct "Player".
inline constexpr const char* kPropertyEntry = "Entry";
inline constexpr const char* kPropertyPlaylist = "Playlist";
inline constexpr const char* kPropertyPlayer = "Player";

// Count entries:   B_COUNT_PROPERTIES  Entry, Playlist      -> int32 "result"
// Entry title:     B_GET_PROPERTY      Entry[i], Playlist   -> string "title"
// Current title:   B_GET_PROPERTY      Entry[-2], Playlist  -> string "title"
// Play entry:      B_EXECUTE_PROPERTY  Entry[i], Playlist
// Remove current:  B_DELETE_PROPERTY   Entry[-2], Playlist
// Transport:       801..805            Player
// Toggle:          806                 Player
// Volume:          811..813            Player                -> int32 "volume"
// Set volume:      814                 Player, int32 "volume" -> int32 "volume"
inline constexpr int32 kCurrentEntryIndex = -2;

inline constexpr uint32 kTransportPrevious = 801;
inline constexpr uint32 kTransportPlay = 802;
inline constexpr uint32 kTransportPause = 803;
inline constexpr uint32 kTransportStop = 804;
inline constexpr uint32 kTransportNext = 805;
// Pauses a playing player; starts one that is paused or stopped.
inline constexpr uint32 kTransportToggle = 806;

// Volume, as a level from 0 to 100. Up and down move it by a step the
// player chooses; mute sets 0 and, at 0, brings back the level it muted.
inline constexpr uint32 kVolumeUp = 811;
inline constexpr uint32 kVolumeDown = 812;
inline constexpr uint32 kVolumeMute = 813;
inline constexpr uint32 kVolumeSet = 814;
inline constexpr int32 kVolumeMax = 100;

// Reply fields.
inline constexpr const char* kFieldResult = "result";  // int32
inline constexpr const char* kFieldTitle = "title";    // string
// int32, 0..100: the level asked for in a set-volume request, and the
// level reached in the reply to any volume request (absent when the player
// cannot tell).
inline constexpr const char* kFieldVolume = "volume";
// A request the player could not carry out gets a reply with this int32
// field (a status_t) and neither "result" nor "title".
inline constexpr const char* kFieldError = "error";

// Builders for the requests above, one per row, so every sender writes
// the same shapes on the wire. Callable from any thread.
inline BMessage CountEntriesRequest()
{
    BMessage request(B_COUNT_PROPERTIES);
    request.AddSpecifier(kPropertyEntry);
    request.AddSpecifier(kPropertyPlaylist);
    return request;
}

// Turns request (emptied first) into the entry-title request for index, so
// a series of them reuses one message and, once warm, allocates nothing.
inline void MakeEntryTitleRequest(BMessage* request, int32 index)
{
    request->MakeEmpty();
    request->what = B_GET_PROPERTY;
    request->AddSpecifier(kPropertyEntry, index);
    request->AddSpecifier(kPropertyPlaylist);
}

inline BMessage EntryTitleRequest(int32 index)
{
    BMessage request;
    MakeEntryTitleRequest(&request, index);
    return request;
}

inline BMessage CurrentTitleRequest()
{
    return EntryTitleRequest(kCurrentEntryIndex);
}

inline BMessage PlayEntryRequest(int32 index)
{
    BMessage request(B_EXECUTE_PROPERTY);
    request.AddSpecifier(kPropertyEntry, index);
    request.AddSpecifier(kPropertyPlaylist);
    return request;
}

inline BMessage RemoveCurrentRequest()
{
    BMessage request(B_DELETE_PROPERTY);
    request.AddSpecifier(kPropertyEntry, kCurrentEntryIndex);
    request.AddSpecifier(kPropertyPlaylist);
    return request;
}

// The entry count a count reply gives: one with no "result", or a
// negative one, is an empty playlist.
inline int32 EntryCountOf(const BMessage& reply)
{
    int32 count = 0;
    if (reply.FindInt32(kFieldResult, &count) != B_OK || count < 0)
        return 0;
    return count;
}

// command is one of kTransportPrevious..kTransportToggle, or kVolumeUp,
// kVolumeDown or kVolumeMute.
inline BMessage TransportRequest(uint32 command)
{
    BMessage request(command);
    request.AddSpecifier(kPropertyPlayer);
    return request;
}

inline BMessage SetVolumeRequest(int32 level)
{
    BMessage request = TransportRequest(kVolumeSet);
    request.AddInt32(kFieldVolume, level);
    return request;
}

}  // namespace quorvant
