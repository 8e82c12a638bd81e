// A line's coverage shaded into a row, at every place of a row: in the spans
// that are stepped over when bare and the last few pixels.
#include <CoverageShades.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// Each covered pixel takes the high colour over the low one by its
// coverage, as ink of that colour would be written; bare pixels keep what
// they had.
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
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> any;
    auto shades = std::make_unique<kit::Shades>();
    for (int width = 0; width <= 70; ++width) {
        for (int round = 0; round < 20; ++round) {
            const uint32_t bits = any(random);
            // Extremes as well as any colour: white on white, black on white.
            const rgb_color high = round == 0 ? rgb_color { 255, 255, 255, 255 }
                : round == 1                  ? rgb_color { 0, 0, 0, 255 }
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
            kit::ShadeRow(coverage.data(), pixels.data(), width, *shades);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(pixels[i], expected(coverage[i], before[i], high, low))
                    << "width " << width << ", pixel " << i << ", coverage " << int(coverage[i]);
        }
    }
}

// One covered pixel anywhere in two spans and a tail: only it changes.
TEST(Shades, OnePixelAnywhereInARow)
{
    constexpr int kWidth = 37;
    auto shades = std::make_unique<kit::Shades>();
    kit::Shades::Make(*shades, { 255, 255, 255, 255 }, { 0, 0, 0, 255 });
    for (int at = 0; at < kWidth; ++at) {
        std::vector<uint8_t> coverage(kWidth, 0);
        std::vector<uint32_t> pixels(kWidth, 0x12345678);
        coverage[size_t(at)] = 128;
        kit::ShadeRow(coverage.data(), pixels.data(), kWidth, *shades);
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(pixels[size_t(x)], x == at ? 0xff808080u : 0x12345678u)
                << "covered " << at << ", at " << x;
    }
}
