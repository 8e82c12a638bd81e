// Where the front end puts things on a screen of a given size, worked out
// from the same fractions of the screen's right and bottom edges that the
// panels use, and the questions a person would ask looking at it: which
// panel's marker is green, which playlist row or transport label is green,
// what colour the rows are, how wide the title is. Used from the test thread.
#pragma once

#include "Screenshot.h"

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// One line of text (a playlist row) or one word (a transport label), found by
// the gaps of background between them.
struct TextRun {
    PixelBox box;
    Colour colour;  // White, Dim or Green: whichever most of its ink is
};

class ScreenLayout {
public:
    ScreenLayout(int width, int height);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    PixelBox TitleBand() const;
    PixelBox Playlist() const;
    PixelBox TransportBar() const;
    // Inside the triangle drawn to the left of a panel.
    PixelBox PlaylistMarker() const;
    PixelBox TransportMarker() const;
    PixelBox Credit() const;
    float PlaylistFontSize() const;
    float TitleFontSize() const;
    float BarFontSize() const;
    // Sizes scale by the smaller of R / 1152 and B / 864; frames by R and B.
    float Scale() const;

private:
    PixelBox MarkerBeside(float panelLeft, float panelTop) const;

    int fWidth;
    int fHeight;
    float fRight;
    float fBottom;
};

// What the screen shows, read through the layout.
class ScreenReading {
public:
    ScreenReading(const Screenshot& shot, const ScreenLayout& layout);

    // Nothing but black: the window is hidden.
    bool IsBlack() const;
    // The shown window's background with the credit line in its corner.
    bool IsShown() const;
    // Colour of a marker's inside: Green, Black, or something else.
    Colour PlaylistMarker() const;
    Colour TransportMarker() const;
    // Playlist rows from top to bottom, read in the row-number column.
    std::vector<TextRun> PlaylistRows() const;
    // Words of the transport bar from left to right: labels and separators
    // alternate, so label k is run 2k.
    std::vector<TextRun> TransportWords() const;
    // Ink of the title in the band, if any.
    std::optional<PixelBox> TitleInk() const;

    // One line for a failure message.
    std::string Describe() const;

private:
    const Screenshot& fShot;
    const ScreenLayout& fLayout;
};

// Index of the run whose colour is Green, or -1 (or -2 when more than one is).
int GreenIndex(const std::vector<TextRun>& runs);
// Index of label k among TransportWords (labels and separators alternate).
inline int LabelRun(int label)
{
    return 2 * label;
}

}  // namespace e2e
