// Message bytes written by hand, for tests and benchmarks that need frames
// no BMessage would build quickly: the largest number of the smallest
// fields a frame can hold. Little-endian, as the kit flattens. Any thread.
#pragma once

#include <AppDefs.h>
#include <SupportDefs.h>

#include <cstddef>
#include <string>

namespace testsupport {

inline void PutU32(std::string& out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out += char(value >> (8 * i));
}

// The flattened size of one field PutTinyFields writes.
constexpr size_t kTinyFieldSize = 13;

// count fields, each under its own 3-byte name and holding one bool;
// adding this many through BMessage would itself take long.
inline void PutTinyFields(std::string& out, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        out += char(3);
        out += char('a' + i % 26);
        out += char(1 + (i / 26) % 255);
        out += char(1 + (i / 26 / 255) % 255);
        PutU32(out, B_BOOL_TYPE);
        PutU32(out, 1);
        out += char(0);
    }
}

}  // namespace testsupport
