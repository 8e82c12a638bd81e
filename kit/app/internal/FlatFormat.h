// Constants and helpers shared by the encoder (MessageFlattening.cpp,
// where the format is described) and the decoder (MessageDecoding.cpp).
#pragma once

#include <SupportDefs.h>

#include <cstring>

namespace kit {

constexpr uint32 kMessageMagic = 0x47534d51;
constexpr uint32 kMessageVersion = 1;
constexpr size_t kMessageHeaderSize = 24;
constexpr size_t kMinFieldSize = 1 + 1 + 4 + 4 + 1;

// The fixed values of a field are kept in host order; the wire is
// little-endian, so on a big-endian host each value is reversed.
inline void CopyFixedValues(char* out, const char* in, size_t count, size_t size)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        std::memcpy(out, in, count * size);
    } else {
        for (size_t i = 0; i < count; i++) {
            for (size_t b = 0; b < size; b++)
                out[i * size + b] = in[i * size + size - 1 - b];
        }
    }
}

}  // namespace kit
