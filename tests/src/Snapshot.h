// A picture of the headless screen, read back from the PNG the front end
// writes on SIGUSR1. Test thread only.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontendtest {

class Snapshot {
public:
    static std::optional<Snapshot> Load(const std::string& path);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    rgb_color At(int x, int y) const;
    // Pixels of exactly this colour in area (edges included, clipped to the picture).
    int Count(BRect area, rgb_color color) const;
    bool Has(BRect area, rgb_color color) const { return Count(area, color) > 0; }
    // Pixels in area that are neither of the given colours' exact values.
    int CountOther(BRect area, const std::vector<rgb_color>& colors) const;
    // Every pixel of area is the same in both pictures.
    bool SameIn(const Snapshot& other, BRect area) const;
    // Every pixel of area has this colour.
    bool All(BRect area, rgb_color color) const;

private:
    int fWidth = 0;
    int fHeight = 0;
    std::vector<uint32_t> fPixels;  // 0xAARRGGBB
};

std::string Describe(rgb_color color);

}  // namespace frontendtest
