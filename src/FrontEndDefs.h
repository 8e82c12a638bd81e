// What the front end's classes share: the palette, the sizes of the fixed
// text buffers, and the one way text is cut to fit them. Key codes and the
// player's requests come from QuorvantProtocol.h. Usable from any thread.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace frontend {

// The layout was drawn for a 1152 x 864 screen. Frames take their fractions
// of the window frame's right and bottom edges; sizes (fonts, the bar's pen,
// the credit line's margins, the markers) scale by this one factor, the
// largest that keeps them in proportion on both axes, so that text fits its
// band on a wide screen and grows with a 4K one. It is 1 at 1152 x 864.
inline float LayoutScale(BRect windowFrame)
{
    return std::min(windowFrame.right / 1152, windowFrame.bottom / 864);
}

inline constexpr rgb_color kBackground = make_color(60, 100, 130);
inline constexpr rgb_color kWhite = make_color(255, 255, 255);
inline constexpr rgb_color kDim = make_color(80, 120, 150);
inline constexpr rgb_color kGreen = make_color(0, 255, 0);
inline constexpr rgb_color kBlack = make_color(0, 0, 0);

// Buffer sizes, terminating zero included.
inline constexpr size_t kTitleSize = 256;
inline constexpr size_t kEntryTitleSize = 100;
inline constexpr size_t kRowLineSize = 100;
inline constexpr size_t kLabelSize = 15;

// Copies text into buffer[size], cutting it short when it does not fit.
// The cut falls at the start of a UTF-8 character, so a character that would
// straddle the end is left out whole rather than split. Returns the number of
// bytes stored before the terminating zero.
inline size_t CopyCut(char* buffer, size_t size, const char* text)
{
    if (size == 0)
        return 0;
    size_t length = std::strlen(text);
    if (length >= size) {
        length = size - 1;
        // Step back over continuation bytes (10xxxxxx); a valid character has
        // at most three, so more than that is not UTF-8 and is cut as bytes.
        size_t back = 0;
        while (back < 3 && back < length
            && (static_cast<unsigned char>(text[length - back]) & 0xc0) == 0x80)
            back++;
        if ((static_cast<unsigned char>(text[length - back]) & 0xc0) != 0x80)
            length -= back;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

template <size_t Size>
size_t CopyCut(char (&buffer)[Size], const char* text)
{
    return CopyCut(buffer, Size, text);
}

}  // namespace frontend
