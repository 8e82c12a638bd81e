#include "CoverageRuns.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kit {

namespace {

// Bare bytes shorter than this stay inside a run: each run costs its own
// bookkeeping, and writing a bare byte leaves its pixel alone anyway.
constexpr int kShortestGap = 16;

bool BareAt(const uint8_t* row, int x, int width)
{
    const int end = std::min(width, x + kShortestGap);
    for (int i = x; i < end; ++i) {
        if (row[i] != 0)
            return false;
    }
    return true;
}

}  // namespace

bool CoverageRuns::Pack(const uint8_t* coverage, int stride, int width, int height)
{
    Clear();
    if (width <= 0 || height <= 0 || width > std::numeric_limits<uint16_t>::max()
        || size_t(width) * size_t(height) > std::numeric_limits<uint32_t>::max())
        return false;
    fWidth = width;
    fHeight = height;
    fRowStart.reserve(size_t(height) + 1);
    for (int y = 0; y < height; ++y) {
        fRowStart.push_back(uint32_t(fRuns.size()));
        const uint8_t* row = coverage + size_t(y) * size_t(stride);
        int x = 0;
        while (x < width) {
            while (x < width && row[x] == 0)
                ++x;
            if (x == width)
                break;
            // The run goes on until a gap long enough to be worth a run of its own.
            int end = x + 1;
            while (end < width && !(row[end] == 0 && BareAt(row, end, width)))
                ++end;
            fRuns.push_back({ uint16_t(x), uint16_t(end - x), uint32_t(fBytes.size()) });
            fBytes.insert(fBytes.end(), row + x, row + end);
            x = end;
        }
    }
    fRowStart.push_back(uint32_t(fRuns.size()));
    fRowStart.shrink_to_fit();
    fRuns.shrink_to_fit();
    fBytes.shrink_to_fit();
    return true;
}

void CoverageRuns::Clear()
{
    fWidth = fHeight = 0;
    // Assigning {} would keep the memory.
    std::vector<uint32_t>().swap(fRowStart);
    std::vector<Run>().swap(fRuns);
    std::vector<uint8_t>().swap(fBytes);
}

size_t CoverageRuns::Bytes() const
{
    return fRowStart.capacity() * sizeof(uint32_t) + fRuns.capacity() * sizeof(Run)
        + fBytes.capacity();
}

}  // namespace kit
