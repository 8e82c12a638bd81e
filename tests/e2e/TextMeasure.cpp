/*
 * Measures text with Pango and finds which title best fits a width taken from a picture.
 * NearestTitle measures each title through InkWidth and gives -1 unless one is both close and
 * clearly ahead.
 */
#include "TextMeasure.h"

#include <pango/pangocairo.h>

#include <cstdlib>
#include <limits>

namespace e2e {

int InkWidth(const std::string& text, float size)
{
    // Nothing is drawn; the tiny surface only gives Pango a context to measure in.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Bold");
    // Pango counts 1024 units per pixel, so size 20 becomes 20480.
    pango_font_description_set_absolute_size(font, double(size) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ink.width;
}

int NearestTitle(const std::vector<std::string>& titles, float size, int width)
{
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    int secondDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < titles.size(); i++) {
        const int distance = std::abs(InkWidth(titles[i], size) - width);
        if (distance < bestDistance) {
            // The old best becomes the runner-up before it is overwritten.
            secondDistance = bestDistance;
            bestDistance = distance;
            best = int(i);
        } else if (distance < secondDistance) {
            secondDistance = distance;
        }
    }
    // Width 300 allows 14 pixels: distances 3 and 6 pass, 3 and 5 are too close. An empty list
    // fails the first test.
    const int tolerance = 4 + width / 30;
    if (bestDistance > tolerance || secondDistance <= bestDistance + 2)
        return -1;
    return best;
}

}  // namespace e2e
