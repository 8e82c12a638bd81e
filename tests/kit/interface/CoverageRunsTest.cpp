// A line's coverage kept as runs: read back through any window of a row,
// every byte is the byte packed, and the runs hold less than the box.
#include <CoverageRuns.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Rows as text: '.' is bare, a digit d is coverage 25 * d + 5.
std::vector<uint8_t> Fixture(const std::vector<std::string>& rows, int stride)
{
    std::vector<uint8_t> bytes(rows.size() * size_t(stride), 0xee);  // padding past each row
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            bytes[y * size_t(stride) + x]
                = rows[y][x] == '.' ? 0 : uint8_t(25 * (rows[y][x] - '0') + 5);
    return bytes;
}

// Row y as ForEachStretch gives it inside [x0, x1), bare bytes where no
// stretch says otherwise.
std::vector<uint8_t> ReadBack(const kit::CoverageRuns& runs, int y, int x0, int x1)
{
    std::vector<uint8_t> row(size_t(runs.Width()), 0);
    runs.ForEachStretch(y, x0, x1, [&](int x, const uint8_t* bytes, int count) {
        EXPECT_GE(x, x0);
        EXPECT_LE(x + count, x1);
        for (int i = 0; i < count; ++i)
            row[size_t(x + i)] = bytes[i];
    });
    return row;
}

}  // namespace

TEST(CoverageRuns, EveryWindowOfEveryRowReadsBackWhatWasPacked)
{
    const std::vector<std::string> rows = {
        "........................................",   // bare
        "9.......................................",   // ink at the left edge
        ".......................................9",   // and at the right
        "..12.3...............................45..",  // a short gap kept in a run, a long one split
        "1234567890123456789012345678901234567890",   // all ink
        "...9...9...9...9...9...9...9...9...9...9",   // gaps just under the split
        "9................9................9.....",   // gaps just over it
    };
    constexpr int kWidth = 40;
    constexpr int kStride = 44;
    const std::vector<uint8_t> bytes = Fixture(rows, kStride);
    kit::CoverageRuns runs;
    ASSERT_TRUE(runs.Pack(bytes.data(), kStride, kWidth, int(rows.size())));
    ASSERT_EQ(runs.Width(), kWidth);
    ASSERT_EQ(runs.Height(), int(rows.size()));

    const std::pair<int, int> windows[]
        = { { 0, kWidth }, { 0, 1 }, { 39, 40 }, { 3, 7 }, { 17, 18 }, { 10, 30 }, { -5, 100 } };
    for (int y = 0; y < int(rows.size()); ++y) {
        for (const auto& [x0, x1] : windows) {
            SCOPED_TRACE(testing::Message() << "row " << y << ", window " << x0 << ".." << x1);
            const std::vector<uint8_t> row = ReadBack(runs, y, x0, x1);
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t packed = bytes[size_t(y) * kStride + size_t(x)];
                ASSERT_EQ(row[size_t(x)], x >= x0 && x < x1 ? packed : 0) << "at " << x;
            }
        }
    }
    // Rows outside the box have nothing.
    EXPECT_EQ(ReadBack(runs, -1, 0, kWidth), std::vector<uint8_t>(kWidth, 0));
    EXPECT_EQ(ReadBack(runs, int(rows.size()), 0, kWidth), std::vector<uint8_t>(kWidth, 0));
}

TEST(CoverageRuns, MostlyBareLinesKeepFarLessThanTheirBox)
{
    // A text-like box: a third of it ink, in strokes, with bare bands above and below.
    constexpr int kWidth = 1200;
    constexpr int kHeight = 50;
    std::vector<uint8_t> bytes(size_t(kWidth) * kHeight, 0);
    for (int y = 10; y < 40; ++y)
        for (int x = 0; x < kWidth; ++x)
            bytes[size_t(y) * kWidth + size_t(x)] = (x % 24) < 6 ? 200 : 0;
    kit::CoverageRuns runs;
    ASSERT_TRUE(runs.Pack(bytes.data(), kWidth, kWidth, kHeight));
    EXPECT_LT(runs.Bytes(), bytes.size() / 2);
    runs.Clear();
    EXPECT_EQ(runs.Bytes(), 0u);
    EXPECT_EQ(runs.Width(), 0);
}

TEST(CoverageRuns, ABoxWiderThanARunCanSayIsRefused)
{
    const int wide = std::numeric_limits<uint16_t>::max() + 1;
    std::vector<uint8_t> bytes(size_t(wide), 1);
    kit::CoverageRuns runs;
    EXPECT_FALSE(runs.Pack(bytes.data(), wide, wide, 1));
    EXPECT_EQ(runs.Width(), 0);
    EXPECT_FALSE(runs.Pack(bytes.data(), 1, 0, 1));
    EXPECT_TRUE(runs.Pack(bytes.data(), wide - 1, wide - 1, 1));
}
