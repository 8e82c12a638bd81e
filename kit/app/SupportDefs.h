// Basic types and status codes shared by every part of the kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using uchar = unsigned char;

using status_t = int32;
using bigtime_t = int64;  // microseconds
using thread_id = int32;
using team_id = int32;
using type_code = uint32;

// Status values. Errors are negative; the numbering is this kit's own.
constexpr status_t B_OK = 0;
constexpr status_t B_ERROR = -1;
constexpr status_t B_GENERAL_ERROR_BASE = INT32_MIN;
constexpr status_t B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0;
constexpr status_t B_IO_ERROR = B_GENERAL_ERROR_BASE + 1;
constexpr status_t B_PERMISSION_DENIED = B_GENERAL_ERROR_BASE + 2;
constexpr status_t B_BAD_INDEX = B_GENERAL_ERROR_BASE + 3;
constexpr status_t B_BAD_TYPE = B_GENERAL_ERROR_BASE + 4;
constexpr status_t B_BAD_VALUE = B_GENERAL_ERROR_BASE + 5;
constexpr status_t B_MISMATCHED_VALUES = B_GENERAL_ERROR_BASE + 6;
constexpr status_t B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE + 7;
constexpr status_t B_NAME_IN_USE = B_GENERAL_ERROR_BASE + 8;
constexpr status_t B_TIMED_OUT = B_GENERAL_ERROR_BASE + 9;
constexpr status_t B_INTERRUPTED = B_GENERAL_ERROR_BASE + 10;
constexpr status_t B_WOULD_BLOCK = B_GENERAL_ERROR_BASE + 11;
constexpr status_t B_CANCELED = B_GENERAL_ERROR_BASE + 12;
constexpr status_t B_NO_INIT = B_GENERAL_ERROR_BASE + 13;
constexpr status_t B_BUSY = B_GENERAL_ERROR_BASE + 14;
constexpr status_t B_NOT_ALLOWED = B_GENERAL_ERROR_BASE + 15;
constexpr status_t B_BAD_DATA = B_GENERAL_ERROR_BASE + 16;
constexpr status_t B_UNSUPPORTED = B_GENERAL_ERROR_BASE + 17;

// Application-kit errors.
constexpr status_t B_APP_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x1000;
constexpr status_t B_BAD_REPLY = B_APP_ERROR_BASE + 0;
constexpr status_t B_DUPLICATE_REPLY = B_APP_ERROR_BASE + 1;
constexpr status_t B_MESSAGE_TO_SELF = B_APP_ERROR_BASE + 2;
constexpr status_t B_BAD_HANDLER = B_APP_ERROR_BASE + 3;
constexpr status_t B_BAD_PORT_ID = B_APP_ERROR_BASE + 4;  // nobody serves the address
constexpr status_t B_MESSAGE_TOO_LARGE = B_APP_ERROR_BASE + 5;

constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Microseconds on the monotonic clock.
bigtime_t system_time();

// Four-character codes written as 'abcd' are multi-character literals; this
// spells them without the compiler warning.
constexpr uint32 FourCC(const char (&c)[5])
{
    return (uint32(uint8(c[0])) << 24) | (uint32(uint8(c[1])) << 16) | (uint32(uint8(c[2])) << 8)
        | uint32(uint8(c[3]));
}
