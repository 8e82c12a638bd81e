// A picture of the front end's screen, read from a PNG, and the colour
// questions the end-to-end tests ask of it. Used from the test thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace e2e {

struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Colour&) const = default;
    // Within tolerance on every channel.
    bool Near(const Colour& other, int tolerance = 8) const;
    std::string Describe() const;
};

// The palette the front end paints with.
inline constexpr Colour kBackground { 60, 100, 130 };
inline constexpr Colour kWhite { 255, 255, 255 };
inline constexpr Colour kDim { 80, 120, 150 };
inline constexpr Colour kGreen { 0, 255, 0 };
inline constexpr Colour kBlack { 0, 0, 0 };

// A rectangle of whole pixels, both edges included.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    std::string Describe() const;
};

class Screenshot {
public:
    // Empty when the file is missing or not a PNG.
    static std::optional<Screenshot> Load(const std::string& path);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    // Black outside the picture.
    Colour At(int x, int y) const;
    // Pixels in box that are near colour.
    int Count(const PixelBox& box, const Colour& colour, int tolerance = 8) const;
    // Smallest box around the pixels near colour in box, if there are any.
    std::optional<PixelBox> Extent(const PixelBox& box, const Colour& colour,
        int tolerance = 8) const;
    // Every pixel of box is near colour.
    bool All(const PixelBox& box, const Colour& colour, int tolerance = 8) const;
    bool Save(const std::string& path) const;

private:
    int fWidth = 0;
    int fHeight = 0;
    std::shared_ptr<const uint32_t[]> fPixels;  // 0x00RRGGBB, row after row
};

}  // namespace e2e
