// Request codes the test peer understands (see TestPeer.cpp), and the
// property request it answers with a title.
#pragma once

#include <AppDefs.h>
#include <Message.h>
#include <SupportDefs.h>

constexpr uint32 kPeerDrop = FourCC("Tdrp");
constexpr uint32 kPeerExit = FourCC("Texi");
constexpr uint32 kPeerSlow = FourCC("Tslo");
constexpr uint32 kPeerNote = FourCC("Tnot");
constexpr uint32 kPeerNotes = FourCC("Tnts");
constexpr uint32 kPeerHuge = FourCC("Thug");
constexpr uint32 kPeerBulk = FourCC("Tblk");

constexpr const char* kPeerSignature = "application/x-vnd.quorvant-test-peer";

// B_GET_PROPERTY "Entry"[index] "Playlist": the peer answers "title".
inline BMessage EntryTitleRequest(int32 index)
{
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", index);
    request.AddSpecifier("Playlist");
    return request;
}
