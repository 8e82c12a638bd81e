// Text ink written over the low colour, pixel by pixel, at every place of a
// row: in the spans that are stepped over when bare, the groups of eight and
// four and the last few pixels; by each way this processor has of doing it.
#include <InkBlend.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// The rule itself, written out: the ink plus the low colour times what the
// ink leaves transparent, rounded to the nearest of 255ths, at most 255.
uint32_t Expected(uint32_t ink, uint32_t target, rgb_color low)
{
    const uint32_t alpha = ink >> 24;
    if (alpha == 0)
        return target;
    auto channel = [&](int shift, uint32_t under) {
        const uint32_t value = ((ink >> shift) & 0xff) + (under * (255 - alpha) + 127) / 255;
        return std::min(value, 255u) << shift;
    };
    return 0xff000000u | channel(16, low.red) | channel(8, low.green) | channel(0, low.blue);
}

constexpr rgb_color kLow = { 200, 100, 50, 255 };

const char* NameOf(kit::InkBlendPath path)
{
    switch (path) {
    case kit::InkBlendPath::Plain:
        return "plain";
    case kit::InkBlendPath::Sse2:
        return "sse2";
    case kit::InkBlendPath::Avx2:
        return "avx2";
    }
    return "?";
}

}  // namespace

TEST(InkBlend, OnePixelAnywhereInARow)
{
    struct Case {
        const char* what;
        uint32_t ink;
        rgb_color low;
        uint32_t written;
    };
    const Case cases[] = {
        { "no ink leaves the pixel", 0x00000000, kLow, 0x12345678 },
        { "opaque ink is written as it is", 0xff336699, kLow, 0xff336699 },
        { "the faintest ink is nearly all low colour", 0x01000000, kLow, 0xffc76432 },
        { "half-covered white over white", 0x80808080, { 255, 255, 255, 255 }, 0xffffffff },
        { "half-covered grey over black", 0x80808080, { 0, 0, 0, 255 }, 0xff808080 },
        { "ink brighter than its cover stops at 255", 0x10ff0000, { 255, 0, 0, 255 }, 0xffff0000 },
    };
    constexpr int kWidth = 45;  // two spans of 16, a group of eight, one of four, a pixel
    for (const kit::InkBlendPath path : kit::InkBlendPathsHere()) {
        for (const Case& c : cases) {
            for (int at = 0; at < kWidth; ++at) {
                SCOPED_TRACE(
                    testing::Message() << NameOf(path) << ": " << c.what << ", pixel " << at);
                std::vector<uint32_t> ink(kWidth, 0);
                std::vector<uint32_t> pixels(kWidth, 0x12345678);
                ink[size_t(at)] = c.ink;
                kit::BlendInkRowWith(path, ink.data(), pixels.data(), kWidth, c.low);
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(pixels[size_t(x)], x == at ? c.written : 0x12345678u) << "at " << x;
            }
        }
    }
}

TEST(InkBlend, RowsOfEveryLengthFollowTheRule)
{
    for (const kit::InkBlendPath path : kit::InkBlendPathsHere()) {
        SCOPED_TRACE(NameOf(path));
        std::mt19937 random(7);
        std::uniform_int_distribution<uint32_t> any;
        for (int width = 0; width <= 70; ++width) {
            for (int round = 0; round < 20; ++round) {
                const uint32_t lowBits = any(random);
                const rgb_color low
                    = { uint8(lowBits >> 16), uint8(lowBits >> 8), uint8(lowBits), 255 };
                // Glyph-like rows: runs of bare pixels between inked ones.
                const size_t count = size_t(width);
                std::vector<uint32_t> ink(count);
                for (uint32_t& pixel : ink)
                    pixel = any(random) % 3 == 0 ? any(random) : 0;
                std::vector<uint32_t> pixels(count);
                for (uint32_t& pixel : pixels)
                    pixel = any(random);
                const std::vector<uint32_t> before = pixels;
                kit::BlendInkRowWith(path, ink.data(), pixels.data(), width, low);
                for (int x = 0; x < width; ++x) {
                    const size_t i = size_t(x);
                    ASSERT_EQ(pixels[i], Expected(ink[i], before[i], low))
                        << "width " << width << ", pixel " << x << ", ink " << std::hex << ink[i];
                }
            }
        }
    }
}

// A line's coverage shaded into a row: each covered pixel takes the high
// colour over the low one by its coverage, as ink of that colour would be
// written; bare pixels keep what they had.
TEST(Shades, RowsOfEveryLengthFollowTheRule)
{
    auto expected = [](uint8_t alpha, uint32_t target, rgb_color high, rgb_color low) {
        if (alpha == 0)
            return target;
        auto channel = [&](int shift, uint32_t over, uint32_t under) {
            const uint32_t value
                = (over * alpha + 127) / 255 + (under * (255u - alpha) + 127) / 255;
            return std::min(value, 255u) << shift;
        };
        return 0xff000000u | channel(16, high.red, low.red) | channel(8, high.green, low.green)
            | channel(0, high.blue, low.blue);
    };
    for (const kit::InkBlendPath path : kit::InkBlendPathsHere()) {
        SCOPED_TRACE(NameOf(path));
        std::mt19937 random(11);
        std::uniform_int_distribution<uint32_t> any;
        auto shades = std::make_unique<kit::Shades>();
        for (int width = 0; width <= 70; ++width) {
            for (int round = 0; round < 20; ++round) {
                const uint32_t bits = any(random);
                // Extremes as well as any colour: white on white, black on white.
                const rgb_color high = round == 0 ? rgb_color { 255, 255, 255, 255 }
                    : round == 1
                    ? rgb_color { 0, 0, 0, 255 }
                    : rgb_color { uint8(bits >> 16), uint8(bits >> 8), uint8(bits), 255 };
                const rgb_color low = round < 2
                    ? rgb_color { 255, 255, 255, 255 }
                    : rgb_color { uint8(bits >> 24), uint8(bits >> 4), uint8(bits >> 12), 255 };
                kit::Shades::Make(*shades, high, low);
                const size_t count = size_t(width);
                std::vector<uint8_t> coverage(count);
                for (uint8_t& alpha : coverage)
                    alpha = any(random) % 3 == 0 ? uint8_t(any(random)) : 0;
                if (count > 0 && round == 2)
                    coverage[count - 1] = 255;
                std::vector<uint32_t> pixels(count);
                for (uint32_t& pixel : pixels)
                    pixel = any(random);
                const std::vector<uint32_t> before = pixels;
                kit::ShadeRowWith(path, coverage.data(), pixels.data(), width, *shades);
                for (size_t i = 0; i < count; ++i)
                    ASSERT_EQ(pixels[i], expected(coverage[i], before[i], high, low))
                        << "width " << width << ", pixel " << i << ", coverage "
                        << int(coverage[i]);
            }
        }
    }
}
