/*
 * Works out where the front end draws its parts on a screen of a given size and reads their state
 * from a screenshot. ScreenLayout turns fractions of the screen into pixel boxes whose edges are
 * all inclusive. ScreenReading looks into those boxes, either testing for one flat colour or
 * cutting the text into runs of ink and naming each run's main colour. The results depend on the
 * layout having the same size as the picture.
 */
#include "ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace e2e {

namespace {

// Used for the right and bottom edges of the panel boxes, with Ceil for the left and top, so
// rounding shrinks a box and does not reach beyond the panel.
int Floor(float v)
{
    return int(std::floor(v));
}
int Ceil(float v)
{
    return int(std::ceil(v));
}

bool IsInk(const Colour& c)
{
    // The tolerance keeps pixels that barely differ from the background from filling the gaps
    // between runs.
    return !c.Near(kBackground, 6);
}

// Runs of lines (rows when alongY, columns otherwise) of box that hold ink,
// split where at least minGap lines in a row hold none.
std::vector<PixelBox> InkRuns(const Screenshot& shot, const PixelBox& box, bool alongY, int minGap)
{
    const int first = alongY ? box.top : box.left;
    const int last = alongY ? box.bottom : box.right;
    std::vector<PixelBox> runs;
    int gap = minGap;
    for (int line = first; line <= last; line++) {
        bool ink = false;
        const int across0 = alongY ? box.left : box.top;
        const int across1 = alongY ? box.right : box.bottom;
        for (int a = across0; a <= across1 && !ink; a++)
            ink = alongY ? IsInk(shot.At(a, line)) : IsInk(shot.At(line, a));
        if (!ink) {
            gap++;
            continue;
        }
        if (gap >= minGap || runs.empty())
            runs.push_back(alongY ? PixelBox { box.left, line, box.right, line }
                                  : PixelBox { line, box.top, line, box.bottom });
        // A run grows along the scan only; across it keeps the full width or height of box.
        if (alongY)
            runs.back().bottom = line;
        else
            runs.back().right = line;
        gap = 0;
    }
    return runs;
}

Colour DominantColour(const Screenshot& shot, const PixelBox& box)
{
    const Colour candidates[] = { kGreen, kWhite, kDim };
    Colour best = kBackground;
    int bestCount = 0;
    for (const Colour& c : candidates) {
        const int n = shot.Count(box, c, 10);
        // On a tie the earlier candidate stays. A box with none of the three colours is reported
        // as background.
        if (n > bestCount) {
            best = c;
            bestCount = n;
        }
    }
    return best;
}

std::vector<TextRun> Classify(const Screenshot& shot, const std::vector<PixelBox>& boxes)
{
    std::vector<TextRun> runs;
    for (const PixelBox& b : boxes)
        runs.push_back(TextRun { b, DominantColour(shot, b) });
    return runs;
}

const char* ColourName(const Colour& c)
{
    if (c == kGreen)
        return "green";
    if (c == kWhite)
        return "white";
    if (c == kDim)
        return "dim";
    if (c == kBlack)
        return "black";
    if (c == kBackground)
        return "background";
    return "other";
}

}  // namespace

// The edges are the indices of the last pixels, 1919 and 1079 for 1920x1080, and the fractions are
// taken of these.
ScreenLayout::ScreenLayout(int width, int height)
    : fWidth(width), fHeight(height), fRight(float(width - 1)), fBottom(float(height - 1))
{
}

PixelBox ScreenLayout::TitleBand() const
{
    return { 0, 0, fWidth - 1, Floor(fBottom * 200 / 1152) };
}

PixelBox ScreenLayout::Playlist() const
{
    // At 1920x1080 this is 167, 188 to 1835, 804. The top uses the same fraction as the end of the
    // title band, which is row 187 there.
    return { Ceil(fRight * 100 / 1152), Ceil(fBottom * 200 / 1152),
        Floor(fRight - fRight * 50 / 1152), Floor(fBottom - fBottom * 220 / 864) };
}

PixelBox ScreenLayout::TransportBar() const
{
    // Worked upwards from the bottom edge: at 1920x1080 the box is 167, 930 to 1166, 1054.
    const float bottom = fBottom - fBottom * 20 / 864;
    const float top = bottom - fBottom * 100 / 864;
    const float left = fRight * 100 / 1152;
    return { Ceil(left), Ceil(top), Floor(left + fRight * 600 / 1152), Floor(bottom) };
}

// The marker's tip touches the panel's left edge 24 pixels (scaled) below
// its top; this box stays well inside the triangle whatever the rounding.
PixelBox ScreenLayout::MarkerBeside(float panelLeft, float panelTop) const
{
    // At 1920x1080 the scale is about 1.249, so the playlist marker starts at 142, 205 and the box
    // is 145, 215 to 150, 219.
    const float s = Scale();
    const int x = Ceil(panelLeft - 20 * s);
    const int y = Ceil(panelTop + 14 * s);
    return { x + Ceil(2 * s), y + Ceil(8 * s), x + Floor(7 * s), y + Floor(12 * s) };
}

PixelBox ScreenLayout::PlaylistMarker() const
{
    return MarkerBeside(fRight * 100 / 1152, fBottom * 200 / 1152);
}

PixelBox ScreenLayout::TransportMarker() const
{
    // The same top edge as in TransportBar(), but not rounded; the two have to change together.
    const float bottom = fBottom - fBottom * 20 / 864;
    return MarkerBeside(fRight * 100 / 1152, bottom - fBottom * 100 / 864);
}

// The credit line ends 10 pixels (scaled) from the right edge, its baseline
// 20 (scaled) above the bottom.
PixelBox ScreenLayout::Credit() const
{
    return { fWidth / 2, fHeight - Ceil(50 * Scale()), fWidth - 1, fHeight - 1 };
}

float ScreenLayout::Scale() const
{
    // At 1920x1080 the height decides, 1.249 against 1.666 for the width, so a playlist font size
    // of 35 becomes about 43.7.
    return std::min(fRight / 1152, fBottom / 864);
}
float ScreenLayout::PlaylistFontSize() const
{
    return Scale() * 35;
}
float ScreenLayout::TitleFontSize() const
{
    return Scale() * 80;
}
float ScreenLayout::BarFontSize() const
{
    return Scale() * 25;
}

// Keeps references, so the picture and the layout must outlive the reading.
ScreenReading::ScreenReading(const Screenshot& shot, const ScreenLayout& layout)
    : fShot(shot), fLayout(layout)
{
}

bool ScreenReading::IsBlack() const
{
    return fShot.All({ 0, 0, fShot.Width() - 1, fShot.Height() - 1 }, kBlack, 0);
}

bool ScreenReading::IsShown() const
{
    const PixelBox band = fLayout.TitleBand();
    // A strip left of the panels and their markers, columns 2 to 40 and, at 1080 lines, rows 197
    // to 1000. It must be pure background, and the credit must have more than 20 pure white
    // pixels, so a plain background alone does not count as shown.
    const PixelBox leftStrip { 2, band.bottom + 10, 40, fLayout.Height() - 80 };
    return fShot.All(leftStrip, kBackground, 0) && fShot.Count(fLayout.Credit(), kWhite, 0) > 20;
}

Colour ScreenReading::PlaylistMarker() const
{
    const PixelBox box = fLayout.PlaylistMarker();
    // A box that is not all one colour gives the made-up colour 1, 2, 3, so a half-drawn marker is
    // not taken for green.
    return fShot.All(box, fShot.At(box.left, box.top), 0) ? fShot.At(box.left, box.top)
                                                          : Colour { 1, 2, 3 };
}

Colour ScreenReading::TransportMarker() const
{
    const PixelBox box = fLayout.TransportMarker();
    return fShot.All(box, fShot.At(box.left, box.top), 0) ? fShot.At(box.left, box.top)
                                                          : Colour { 1, 2, 3 };
}

// Row numbers are digits, which have no descenders, so a column that holds
// only "nnn:" shows clear gaps between rows even when titles touch.
std::vector<TextRun> ScreenReading::PlaylistRows() const
{
    const PixelBox panel = fLayout.Playlist();
    // The column is 2.6 font sizes wide, 167 to 280 at 1920x1080. A row's colour is therefore that
    // of its number, not of its title.
    const PixelBox numbers { panel.left, panel.top,
        panel.left + int(fLayout.PlaylistFontSize() * 2.6f), panel.bottom };
    return Classify(fShot, InkRuns(fShot, numbers, true, 3));
}

std::vector<TextRun> ScreenReading::TransportWords() const
{
    PixelBox text = fLayout.TransportBar();
    // Reads just the top 40 scaled pixels of the bar, where the words are looked for. Columns are
    // then split at 6 or more blank ones, so narrower gaps between letters stay inside a word.
    text.bottom = std::min(text.bottom, text.top + Ceil(40 * fLayout.Scale()));
    return Classify(fShot, InkRuns(fShot, text, false, 6));
}

std::optional<PixelBox> ScreenReading::TitleInk() const
{
    // The tolerance is wider than for the other readings, so more of the softened edges of the
    // letters count towards the extent.
    return fShot.Extent(fLayout.TitleBand(), kWhite, 40);
}

std::string ScreenReading::Describe() const
{
    std::string text = IsBlack() ? "black" : IsShown() ? "shown" : "neither black nor shown";
    text += "; markers: playlist ";
    text += ColourName(PlaylistMarker());
    text += ", transport ";
    text += ColourName(TransportMarker());
    text += "; rows:";
    for (const TextRun& r : PlaylistRows())
        text += std::string(" ") + ColourName(r.colour);
    text += "; transport words:";
    for (const TextRun& r : TransportWords())
        text += std::string(" ") + ColourName(r.colour);
    const auto ink = TitleInk();
    text += "; title ink " + (ink ? ink->Describe() : std::string("none"));
    return text;
}

int GreenIndex(const std::vector<TextRun>& runs)
{
    int found = -1;
    for (size_t i = 0; i < runs.size(); i++) {
        // Once a second green run has set -2 it stays: green at 1 and 3 goes from -1 to 1 to -2.
        // Both special values are negative, so neither equals a real index.
        if (runs[i].colour == kGreen)
            found = found == -1 ? int(i) : -2;
    }
    return found;
}

}  // namespace e2e
