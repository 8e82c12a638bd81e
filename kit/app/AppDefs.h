// Message codes the kit itself defines.
#pragma once

#include <SupportDefs.h>

// Scripting commands.
constexpr uint32 B_COUNT_PROPERTIES = FourCC("PCNT");
constexpr uint32 B_CREATE_PROPERTY = FourCC("PCRT");
constexpr uint32 B_DELETE_PROPERTY = FourCC("PDEL");
constexpr uint32 B_EXECUTE_PROPERTY = FourCC("PEXE");
constexpr uint32 B_GET_PROPERTY = FourCC("PGET");
constexpr uint32 B_SET_PROPERTY = FourCC("PSET");

// Kit messages.
constexpr uint32 B_NO_REPLY = FourCC("NONE");
constexpr uint32 B_REPLY = FourCC("RPLY");
// The answer to a request handed on to a looper whose queue refused it
// (full, or closed): the request was dropped, never handled.
constexpr uint32 B_MESSAGE_REFUSED = FourCC("_MRF");
// A field (of any type) a waiting sender adds to hear back only once
// the message has been handled, not as soon as the receiving application
// has handed it on to another looper: a sender that must not run ahead of
// the receiver (a held key) paces itself on that.
inline constexpr const char* B_REPLY_WHEN_HANDLED = "_reply-when-handled";
constexpr uint32 B_QUIT_REQUESTED = FourCC("_QRQ");
constexpr uint32 B_READY_TO_RUN = FourCC("_RTR");
constexpr uint32 B_MESSAGE_NOT_UNDERSTOOD = FourCC("_MNU");
constexpr uint32 B_PULSE = FourCC("_PUL");

// Specifier forms.
enum {
    // These are the what codes of specifier messages. A direct specifier carries just a property
    // name, as in "Playlist"; an index specifier adds an int32 index, as in "Entry" 12.
    B_NO_SPECIFIER = 0,
    B_DIRECT_SPECIFIER = 1,
    B_INDEX_SPECIFIER = 2,
};

// Field types.
constexpr type_code B_ANY_TYPE = FourCC("ANYT");
constexpr type_code B_BOOL_TYPE = FourCC("BOOL");
constexpr type_code B_INT32_TYPE = FourCC("LONG");
constexpr type_code B_INT64_TYPE = FourCC("LLNG");
constexpr type_code B_FLOAT_TYPE = FourCC("FLOT");
constexpr type_code B_DOUBLE_TYPE = FourCC("DBLE");
constexpr type_code B_STRING_TYPE = FourCC("CSTR");
constexpr type_code B_MESSAGE_TYPE = FourCC("MSGG");
