// Request codes the test peer understands (see TestPeer.cpp).
#pragma once

#include <SupportDefs.h>

constexpr uint32 kPeerDrop = FourCC("Tdrp");
constexpr uint32 kPeerExit = FourCC("Texi");
constexpr uint32 kPeerSlow = FourCC("Tslo");
constexpr uint32 kPeerNote = FourCC("Tnot");
constexpr uint32 kPeerNotes = FourCC("Tnts");
constexpr uint32 kPeerHuge = FourCC("Thug");
constexpr uint32 kPeerBulk = FourCC("Tblk");

constexpr const char* kPeerSignature = "application/x-vnd.quorvant-test-peer";
