// One line of text laid out with Pango for a font: its logical width, its
// metrics and, on the window thread, its glyphs drawn on cairo. Each thread
// has its own layouts (Pango objects are not shared between threads); every
// thread's layouts are set up with the same font options, so a width measured
// on one thread is the width drawn on another. The lines set most recently
// stay laid out, and keep their drawn coverage, since a redraw mostly sets
// the same texts again.
#pragma once

#include "CoverageRuns.h"

#include <Font.h>

#include <GraphicsDefs.h>

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Extents in pixels relative to the left end of the baseline (y grows down).
struct TextExtents {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class TextLayout {
public:
    static TextLayout& ForThisThread();

    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Lays out text (cut at the first NUL or after length bytes) in font.
    void Set(const BFont& font, std::string_view text);
    float Width() const;
    // Characters no installed font could draw (shown as boxes).
    int UnknownGlyphs() const;
    // Ink and logical extents together, for the area a drawing touches.
    TextExtents Extents() const;
    // Draws the line with the left end of its baseline at the current point.
    void Draw(cairo_t* cairo) const;
    // The line alone in color on a transparent surface, its baseline's left
    // end at (x, y): per pixel of the width x height rectangle at (0, 0), the
    // colour the glyphs give it (their own, for colour glyphs) premultiplied
    // by how much of it they cover. The surface is the layout's own, that
    // high and maybe wider; it is drawn over by the next call.
    cairo_surface_t* DrawInk(double x, double y, int width, int height, rgb_color color);
    // Whether a glyph of the line comes from a font with glyphs of their own
    // colours, which only DrawInk keeps.
    bool HasColourGlyphs();
    // The line's coverage alone (DrawInk's alpha, but where glyphs overlap
    // their coverage adds up): an A8 surface, the layout's own, drawn over
    // by the next call.
    cairo_surface_t* DrawCoverage(double x, double y, int width, int height);
    // DrawCoverage's pixels kept with the line, so that drawing it again at
    // the same place within a pixel costs no glyph drawing; nullptr when
    // the box is too large to keep or the lines' budget is spent.
    const CoverageRuns* KeptCoverage(double x, double y, int width, int height);
    // Lines' coverage is kept while all of it together is below this (a
    // screen of list rows at 1080p keeps about 400 KB).
    static constexpr size_t kKeptCoverageBytes = 768 * 1024;
    size_t KeptCoverageBytes() const { return fCoverageBytes; }
    // How wide a DrawInk of this height may be for its surface to stay small.
    static int InkStripWidth(int height);

    font_height Metrics(const BFont& font);

private:
    struct LayoutRelease {
        void operator()(PangoLayout* layout) const { g_object_unref(layout); }
    };
    // What of a font its layout depends on.
    struct FontKey {
        std::string family;
        float size = -1;
        static FontKey Of(const BFont& font) { return { font.Family_(), font.Size() }; }
        bool Is(const BFont& font) const { return size == font.Size() && family == font.Family_(); }
    };
    struct Line {
        std::unique_ptr<PangoLayout, LayoutRelease> layout;
        FontKey font;
        std::string text;
        unsigned long lastUse = 0;
        enum class Colour { Unknown, None, Some } colour = Colour::Unknown;
        CoverageRuns coverage;
        double coverageX = 0;  // where the kept coverage has the baseline's left end
        double coverageY = 0;
    };
    // About two screens of list rows with their cut variants; a line costs
    // a few kilobytes, and its kept coverage a few more.
    static constexpr size_t kKeptLines = 48;

    TextLayout();
    Line& LineToReuse();
    // A surface of format over the kept pixels with room for width x height.
    cairo_surface_t* KeptSurface(SurfacePtr& kept, cairo_format_t format, int width, int height);
    void DrawLine(cairo_surface_t* surface, double x, double y, int width, int height,
        rgb_color color, cairo_operator_t op) const;

    PangoContext* fContext = nullptr;
    PangoLayout* fLayout = nullptr;  // the current line's, owned by fLines
    Line* fLine = nullptr;
    std::vector<Line> fLines;
    unsigned long fUses = 0;
    size_t fCoverageBytes = 0;
    std::vector<std::pair<FontKey, font_height>> fMetrics;
    // The pixels of every ink surface that fits them, kept between drawings:
    // fresh ones each time would cost page faults.
    static constexpr int kInkBytes = 256 * 1024;
    std::unique_ptr<unsigned char[]> fInkPixels;
    SurfacePtr fInk;
    SurfacePtr fCoverage;
};

// A mask as large as ink that covers fully every pixel ink touches at all.
SurfacePtr TouchedBy(cairo_surface_t* ink);

// Text as Pango takes it: valid UTF-8, each byte that is not part of a valid
// sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The text up to its first NUL, and at most length bytes when length >= 0.
std::string_view TextSpan(const char* text, long length = -1);

}  // namespace kit
