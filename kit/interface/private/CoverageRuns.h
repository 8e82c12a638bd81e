// A line's coverage (one byte a pixel, as an A8 surface holds it) kept as
// the runs of each row that hold ink: most of a line's box is bare, so a
// list row keeps a few kilobytes instead of its whole box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

class CoverageRuns {
public:
    // Keeps width x height bytes of coverage, rows stride bytes apart.
    // False, keeping nothing, when a row is wider than a run can say.
    bool Pack(const uint8_t* coverage, int stride, int width, int height);
    void Clear();

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    // What the runs hold in memory.
    size_t Bytes() const;

    // Calls write(x, bytes, count) for each stretch of row y inside
    // [x0, x1) that may hold ink; bytes outside every stretch are 0.
    template <typename Write>
    void ForEachStretch(int y, int x0, int x1, Write&& write) const
    {
        if (y < 0 || y >= fHeight)
            return;
        for (uint32_t i = fRowStart[size_t(y)]; i < fRowStart[size_t(y) + 1]; ++i) {
            const Run& run = fRuns[i];
            const int from = run.x > x0 ? int(run.x) : x0;
            const int to = int(run.x) + int(run.length) < x1 ? int(run.x) + int(run.length) : x1;
            if (from < to)
                write(from, fBytes.data() + run.offset + (from - run.x), to - from);
        }
    }

private:
    struct Run {
        uint16_t x = 0;
        uint16_t length = 0;
        uint32_t offset = 0;  // into fBytes
    };

    int fWidth = 0;
    int fHeight = 0;
    std::vector<uint32_t> fRowStart;  // first run of each row, and one past the last row's
    std::vector<Run> fRuns;
    std::vector<uint8_t> fBytes;
};

}  // namespace kit
