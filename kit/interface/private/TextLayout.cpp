#include "TextLayout.h"

#include <glib.h>
#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kit {

namespace {

// Unhinted metrics keep widths linear in the size and independent of where
// the text lands; grey antialiasing suits a TV at any distance.
void ApplyFontOptions(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

PangoFontDescription* DescriptionOf(const BFont& font)
{
    PangoFontDescription* description = pango_font_description_from_string(font.Family_().c_str());
    pango_font_description_set_absolute_size(description, double(font.Size()) * PANGO_SCALE);
    return description;
}

bool FontHasColourGlyphs(PangoFont* font)
{
    hb_font_t* shaping = font ? pango_font_get_hb_font(font) : nullptr;
    if (shaping == nullptr)
        return false;
    hb_face_t* face = hb_font_get_face(shaping);
    return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

}  // namespace

std::string_view TextSpan(const char* text, long length)
{
    if (text == nullptr || length == 0)
        return {};
    if (length < 0)
        return std::string_view(text);
    const void* end = std::memchr(text, '\0', size_t(length));
    return std::string_view(text,
        end ? size_t(static_cast<const char*>(end) - text) : size_t(length));
}

std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* validEnd = nullptr;
        g_utf8_validate(p, end - p, &validEnd);
        out.append(p, validEnd);
        p = validEnd;
        if (p < end) {
            out.append("\xef\xbf\xbd");
            ++p;
        }
    }
    return out;
}

TextLayout& TextLayout::ForThisThread()
{
    thread_local TextLayout layout;
    return layout;
}

TextLayout::TextLayout()
{
    // The default font map is per thread in Pango, as this object is.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    fContext = pango_font_map_create_context(map);
    ApplyFontOptions(fContext);
    // Widths in fractions of a pixel, as the Be API measures them; rounded
    // glyph positions would make a string's width depend on its size in steps.
    pango_context_set_round_glyph_positions(fContext, FALSE);
    // A line reads left to right as the Be API draws it, whatever script
    // it starts with; right-to-left runs inside it keep their own order.
    pango_context_set_base_dir(fContext, PANGO_DIRECTION_LTR);
    fLines.reserve(kKeptLines);  // never more, so a Line stays where it is
    fLine = &LineToReuse();
    fLayout = fLine->layout.get();
}

TextLayout::~TextLayout()
{
    fLines.clear();
    g_object_unref(fContext);
}

TextLayout::Line& TextLayout::LineToReuse()
{
    if (fLines.size() < kKeptLines) {
        Line& line = fLines.emplace_back();
        line.layout.reset(pango_layout_new(fContext));
        pango_layout_set_auto_dir(line.layout.get(), FALSE);
        pango_layout_set_single_paragraph_mode(line.layout.get(), TRUE);
        return line;
    }
    return *std::min_element(fLines.begin(), fLines.end(),
        [](const Line& a, const Line& b) { return a.lastUse < b.lastUse; });
}

void TextLayout::Set(const BFont& font, std::string_view text)
{
    ++fUses;
    for (Line& line : fLines) {
        if (line.text == text && line.font.Is(font)) {
            line.lastUse = fUses;
            fLine = &line;
            fLayout = line.layout.get();
            return;
        }
    }
    Line& line = LineToReuse();
    line.lastUse = fUses;
    line.colour = Line::Colour::Unknown;
    fCoverageBytes -= line.coverage.Bytes();
    line.coverage.Clear();
    fLine = &line;
    fLayout = line.layout.get();
    if (!line.font.Is(font)) {
        PangoFontDescription* description = DescriptionOf(font);
        pango_layout_set_font_description(fLayout, description);
        pango_font_description_free(description);
        line.font = FontKey::Of(font);
    }
    line.text.assign(text);
    const std::string valid = ValidUtf8(text);
    pango_layout_set_text(fLayout, valid.data(), int(valid.size()));
}

float TextLayout::Width() const
{
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(fLayout, 0), nullptr, &logical);
    return float(logical.width) / PANGO_SCALE;
}

int TextLayout::UnknownGlyphs() const
{
    return pango_layout_get_unknown_glyphs_count(fLayout);
}

TextExtents TextLayout::Extents() const
{
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(fLayout, 0), &ink, &logical);
    auto px = [](int units) { return double(units) / PANGO_SCALE; };
    TextExtents extents;
    extents.left = std::min(px(ink.x), px(logical.x));
    extents.top = std::min(px(ink.y), px(logical.y));
    extents.right = std::max(px(ink.x + ink.width), px(logical.x + logical.width));
    extents.bottom = std::max(px(ink.y + ink.height), px(logical.y + logical.height));
    return extents;
}

void TextLayout::Draw(cairo_t* cairo) const
{
    pango_cairo_show_layout_line(cairo, pango_layout_get_line_readonly(fLayout, 0));
}

cairo_surface_t* TextLayout::KeptSurface(SurfacePtr& kept, cairo_format_t format, int width,
    int height)
{
    const bool fits = kept && cairo_image_surface_get_width(kept.get()) >= width
        && cairo_image_surface_get_height(kept.get()) == height;
    if (fits)
        return kept.get();
    // A surface over the kept pixels, as wide as they allow at this height,
    // so the next lines of the same height fit it as well.
    const int widest = std::max(width, InkStripWidth(height));
    const int stride = cairo_format_stride_for_width(format, widest);
    if (stride > 0 && size_t(stride) * size_t(height) <= size_t(kInkBytes)) {
        if (!fInkPixels)
            // Left untouched, so that only the pages drawn on become resident.
            fInkPixels = std::make_unique_for_overwrite<unsigned char[]>(size_t(kInkBytes));
        // Both kinds share the pixels: only one is drawn at a time.
        fInk.reset();
        fCoverage.reset();
        kept.reset(
            cairo_image_surface_create_for_data(fInkPixels.get(), format, widest, height, stride));
    } else {
        kept.reset(cairo_image_surface_create(format, width, height));
    }
    return kept.get();
}

void TextLayout::DrawLine(cairo_surface_t* surface, double x, double y, int width, int height,
    rgb_color color, cairo_operator_t op) const
{
    cairo_t* cairo = cairo_create(surface);
    cairo_rectangle(cairo, 0, 0, width, height);
    cairo_clip(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo);
    cairo_set_operator(cairo, op);
    cairo_set_source_rgb(cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
    cairo_move_to(cairo, x, y);
    Draw(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
}

cairo_surface_t* TextLayout::DrawInk(double x, double y, int width, int height, rgb_color color)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    cairo_surface_t* ink = KeptSurface(fInk, CAIRO_FORMAT_ARGB32, width, height);
    DrawLine(ink, x, y, width, height, color, CAIRO_OPERATOR_OVER);
    return ink;
}

cairo_surface_t* TextLayout::DrawCoverage(double x, double y, int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    cairo_surface_t* coverage = KeptSurface(fCoverage, CAIRO_FORMAT_A8, width, height);
    // Glyphs are added up, as cairo itself gathers them into a mask: pixman
    // draws OVER into A8 along a path several times slower.
    DrawLine(coverage, x, y, width, height, make_color(0, 0, 0), CAIRO_OPERATOR_ADD);
    return coverage;
}

const CoverageRuns* TextLayout::KeptCoverage(double x, double y, int width, int height)
{
    CoverageRuns& kept = fLine->coverage;
    if (kept.Width() == width && kept.Height() == height && fLine->coverageX == x
        && fLine->coverageY == y)
        return &kept;
    if (width <= 0 || height <= 0 || size_t(width) * size_t(height) > size_t(kInkBytes))
        return nullptr;
    // The line's coverage at another place goes in any case. Once the budget
    // is spent, lines are drawn without keeping: dropping others instead
    // would, on a screen with more rows than the budget holds, keep none.
    fCoverageBytes -= kept.Bytes();
    kept.Clear();
    if (fCoverageBytes >= kKeptCoverageBytes)
        return nullptr;
    cairo_surface_t* drawn = DrawCoverage(x, y, width, height);
    if (!kept.Pack(cairo_image_surface_get_data(drawn), cairo_image_surface_get_stride(drawn),
            width, height))
        return nullptr;
    fLine->coverageX = x;
    fLine->coverageY = y;
    fCoverageBytes += kept.Bytes();
    return &kept;
}

bool TextLayout::HasColourGlyphs()
{
    if (fLine->colour == Line::Colour::Unknown) {
        fLine->colour = Line::Colour::None;
        PangoLayoutLine* line = pango_layout_get_line_readonly(fLayout, 0);
        for (GSList* run = line ? line->runs : nullptr; run != nullptr; run = run->next) {
            const auto* item = static_cast<const PangoGlyphItem*>(run->data);
            if (FontHasColourGlyphs(item->item->analysis.font)) {
                fLine->colour = Line::Colour::Some;
                break;
            }
        }
    }
    return fLine->colour == Line::Colour::Some;
}

int TextLayout::InkStripWidth(int height)
{
    constexpr int kNarrowest = 64;
    return std::max(kNarrowest, kInkBytes / (4 * std::max(height, 1)));
}

SurfacePtr TouchedBy(cairo_surface_t* ink)
{
    const int width = cairo_image_surface_get_width(ink);
    const int height = cairo_image_surface_get_height(ink);
    SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    cairo_surface_flush(mask.get());
    const unsigned char* from = cairo_image_surface_get_data(ink);
    unsigned char* to = cairo_image_surface_get_data(mask.get());
    const int fromStride = cairo_image_surface_get_stride(ink);
    const int toStride = cairo_image_surface_get_stride(mask.get());
    if (from == nullptr || to == nullptr)
        return mask;
    for (int row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(from + row * fromStride);
        unsigned char* out = to + row * toStride;
        for (int column = 0; column < width; ++column)
            out[column] = (pixels[column] >> 24) != 0 ? 0xff : 0;
    }
    cairo_surface_mark_dirty(mask.get());
    return mask;
}

font_height TextLayout::Metrics(const BFont& font)
{
    for (const auto& [cachedFont, height] : fMetrics) {
        if (cachedFont.Is(font))
            return height;
    }
    PangoFontDescription* description = DescriptionOf(font);
    PangoFontMetrics* metrics = pango_context_get_metrics(fContext, description, nullptr);
    pango_font_description_free(description);
    font_height height;
    height.ascent = float(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    height.descent = float(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    const float lineHeight = float(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
    height.leading = std::max(0.0f, lineHeight - height.ascent - height.descent);
    pango_font_metrics_unref(metrics);
    // A handful of sizes is all a program uses; keep the cache from growing
    // without end when sizes come from arithmetic.
    if (fMetrics.size() >= 32)
        fMetrics.erase(fMetrics.begin());
    fMetrics.emplace_back(FontKey::Of(font), height);
    return height;
}

}  // namespace kit
