// The per-pixel work of drawing text, a large share of a key's frame: rows
// go four pixels at a time where the processor has SSE2 (every x86-64
// does) and eight where it has AVX2, chosen when first needed, with the
// same arithmetic as the plain loop.
#include "InkBlend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KIT_INK_AVX2 1
#endif

namespace kit {

namespace {

// Most of a line's box is bare: rows are taken in spans of 16 pixels, and a
// span without ink is stepped over after one test of its alpha bytes.
constexpr int kSpan = 16;

// x / 255, rounded as pixman rounds its compositing.
inline uint32_t Div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Branch-free per pixel, since glyph edges are too irregular for the
// branches to be predicted.
void BlendPlain(const uint32_t* ink, uint32_t* pixels, int count, rgb_color low)
{
    for (int x = 0; x < count; ++x) {
        const uint32_t pixel = ink[x];
        const uint32_t rest = 255 - (pixel >> 24);
        const uint32_t red = std::min(255u, ((pixel >> 16) & 0xff) + Div255(low.red * rest));
        const uint32_t green = std::min(255u, ((pixel >> 8) & 0xff) + Div255(low.green * rest));
        const uint32_t blue = std::min(255u, (pixel & 0xff) + Div255(low.blue * rest));
        const uint32_t inked = 0u - uint32_t((pixel >> 24) != 0);
        pixels[x]
            = ((0xff000000u | (red << 16) | (green << 8) | blue) & inked) | (pixels[x] & ~inked);
    }
}

#if defined(__SSE2__)

// Div255 in each 16-bit lane; every product of two bytes fits one.
inline __m128i Div255Lanes(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// BlendPlain on four pixels. lowLanes: the low colour in the 16-bit lanes
// of two pixels (blue, green, red, 0), the order of a pixel's bytes.
inline void BlendFour(const uint32_t* ink, uint32_t* pixels, __m128i lowLanes)
{
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink));
    const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i alpha = _mm_srli_epi32(source, 24);
    const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(255), alpha);
    // Each pixel's 255 - alpha in all four of its 16-bit lanes.
    const __m128i restTwice = _mm_or_si128(rest, _mm_slli_epi32(rest, 16));
    const __m128i restLow = _mm_unpacklo_epi32(restTwice, restTwice);
    const __m128i restHigh = _mm_unpackhi_epi32(restTwice, restTwice);
    const __m128i under = _mm_packus_epi16(Div255Lanes(_mm_mullo_epi16(restLow, lowLanes)),
        Div255Lanes(_mm_mullo_epi16(restHigh, lowLanes)));
    const __m128i written
        = _mm_or_si128(_mm_adds_epu8(source, under), _mm_set1_epi32(int(0xff000000u)));
    const __m128i bare = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels),
        _mm_or_si128(_mm_and_si128(bare, target), _mm_andnot_si128(bare, written)));
}

inline bool SpanIsBare(const uint32_t* ink)
{
    const auto* at = reinterpret_cast<const __m128i*>(ink);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
        _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(any, 24), _mm_setzero_si128()))
        == 0xffff;
}

// Spans of 16, the bare ones stepped over; then groups of four, then the
// plain loop for the last few pixels.
void BlendSse2Row(const uint32_t* ink, uint32_t* pixels, int count, rgb_color low)
{
    static_assert(kSpan % 4 == 0);
    const __m128i lowLanes = _mm_setr_epi16(short(low.blue), short(low.green), short(low.red), 0,
        short(low.blue), short(low.green), short(low.red), 0);
    int x = 0;
    for (; x + kSpan <= count; x += kSpan) {
        if (SpanIsBare(ink + x))
            continue;
        for (int i = 0; i < kSpan; i += 4)
            BlendFour(ink + x + i, pixels + x + i, lowLanes);
    }
    for (; x + 4 <= count; x += 4)
        BlendFour(ink + x, pixels + x, lowLanes);
    BlendPlain(ink + x, pixels + x, count - x, low);
}

#endif

#if defined(KIT_INK_AVX2)

#define KIT_AVX2 __attribute__((target("avx2")))

KIT_AVX2 inline __m256i Div255Lanes8(__m256i x)
{
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// BlendFour on eight pixels. AVX2 unpacks and packs within each half of
// the register, so the pixels come out in the order they went in.
KIT_AVX2 inline void BlendEight(const uint32_t* ink, uint32_t* pixels, __m256i lowLanes)
{
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ink));
    const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    const __m256i alpha = _mm256_srli_epi32(source, 24);
    const __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(255), alpha);
    const __m256i restTwice = _mm256_or_si256(rest, _mm256_slli_epi32(rest, 16));
    const __m256i restLow = _mm256_unpacklo_epi32(restTwice, restTwice);
    const __m256i restHigh = _mm256_unpackhi_epi32(restTwice, restTwice);
    const __m256i under = _mm256_packus_epi16(Div255Lanes8(_mm256_mullo_epi16(restLow, lowLanes)),
        Div255Lanes8(_mm256_mullo_epi16(restHigh, lowLanes)));
    const __m256i written
        = _mm256_or_si256(_mm256_adds_epu8(source, under), _mm256_set1_epi32(int(0xff000000u)));
    const __m256i bare = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels),
        _mm256_blendv_epi8(written, target, bare));
}

KIT_AVX2 void BlendAvx2Row(const uint32_t* ink, uint32_t* pixels, int count, rgb_color low)
{
    static_assert(kSpan % 8 == 0);
    const __m256i lowLanes = _mm256_setr_epi16(short(low.blue), short(low.green), short(low.red), 0,
        short(low.blue), short(low.green), short(low.red), 0, short(low.blue), short(low.green),
        short(low.red), 0, short(low.blue), short(low.green), short(low.red), 0);
    int x = 0;
    for (; x + kSpan <= count; x += kSpan) {
        const auto* at = reinterpret_cast<const __m256i*>(ink + x);
        const __m256i any = _mm256_or_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1));
        if (_mm256_testz_si256(any, _mm256_set1_epi32(int(0xff000000u))))
            continue;
        for (int i = 0; i < kSpan; i += 8)
            BlendEight(ink + x + i, pixels + x + i, lowLanes);
    }
    BlendSse2Row(ink + x, pixels + x, count - x, low);
}

#undef KIT_AVX2

#endif

// Spans of 16 with one test for bare ones, as the vector rows have.
void BlendPlainRow(const uint32_t* ink, uint32_t* pixels, int count, rgb_color low)
{
    int x = 0;
    for (; x + kSpan <= count; x += kSpan) {
        uint32_t alphas = 0;
        for (int i = 0; i < kSpan; ++i)
            alphas |= ink[x + i];
        if ((alphas >> 24) != 0)
            BlendPlain(ink + x, pixels + x, kSpan, low);
    }
    BlendPlain(ink + x, pixels + x, count - x, low);
}

InkBlendPath FastestInkBlendPath()
{
#if defined(KIT_INK_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return InkBlendPath::Avx2;
#endif
#if defined(__SSE2__)
    return InkBlendPath::Sse2;
#else
    return InkBlendPath::Plain;
#endif
}

}  // namespace

std::vector<InkBlendPath> InkBlendPathsHere()
{
    std::vector<InkBlendPath> paths { InkBlendPath::Plain };
#if defined(__SSE2__)
    paths.push_back(InkBlendPath::Sse2);
#endif
    if (FastestInkBlendPath() == InkBlendPath::Avx2)
        paths.push_back(InkBlendPath::Avx2);
    return paths;
}

void BlendInkRowWith(InkBlendPath path, const uint32_t* ink, uint32_t* pixels, int count,
    rgb_color low)
{
    switch (path) {
#if defined(KIT_INK_AVX2)
    case InkBlendPath::Avx2:
        BlendAvx2Row(ink, pixels, count, low);
        return;
#endif
#if defined(__SSE2__)
    case InkBlendPath::Sse2:
        BlendSse2Row(ink, pixels, count, low);
        return;
#endif
    default:
        BlendPlainRow(ink, pixels, count, low);
        return;
    }
}

void BlendInkRow(const uint32_t* ink, uint32_t* pixels, int count, rgb_color low)
{
    static const InkBlendPath fastest = FastestInkBlendPath();
    BlendInkRowWith(fastest, ink, pixels, count, low);
}

bool IsPixelSurface(cairo_surface_t* target)
{
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    return format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32;
}

namespace {

// Calls write(row, y, x0, x1) for the pixels x0..x1 - 1 of row y (row is
// target's) inside each rect, on target and inside the width x height box
// at origin, so that every index is bounded whatever the rectangles say;
// marks them written. False when target is not a 32-bit image surface.
template <typename Write>
bool ForEachRowInside(cairo_surface_t* target, int originX, int originY, int width, int height,
    const std::vector<cairo_rectangle_int_t>& rects, Write&& write)
{
    if (!IsPixelSurface(target))
        return false;
    cairo_surface_flush(target);
    unsigned char* to = cairo_image_surface_get_data(target);
    if (to == nullptr)
        return false;
    const int stride = cairo_image_surface_get_stride(target);
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    for (const cairo_rectangle_int_t& rect : rects) {
        const int x0 = std::max({ rect.x, 0, originX });
        const int y0 = std::max({ rect.y, 0, originY });
        const int x1 = std::min({ rect.x + rect.width, targetWidth, originX + width });
        const int y1 = std::min({ rect.y + rect.height, targetHeight, originY + height });
        if (x1 <= x0 || y1 <= y0)
            continue;
        for (int y = y0; y < y1; ++y)
            write(reinterpret_cast<uint32_t*>(to + y * stride), y, x0, x1);
        cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
    }
    return true;
}

}  // namespace

bool WriteOver(cairo_surface_t* target, cairo_surface_t* ink, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, rgb_color low)
{
    const unsigned char* from = cairo_image_surface_get_data(ink);
    if (from == nullptr)
        return false;
    const int stride = cairo_image_surface_get_stride(ink);
    return ForEachRowInside(target, originX, originY, cairo_image_surface_get_width(ink),
        cairo_image_surface_get_height(ink), rects, [&](uint32_t* row, int y, int x0, int x1) {
            const auto* source = reinterpret_cast<const uint32_t*>(from + (y - originY) * stride);
            BlendInkRow(source + (x0 - originX), row + x0, x1 - x0, low);
        });
}

namespace {

// Branch-free per pixel, as BlendPlain, for the same reason.
void ShadePlain(const uint8_t* coverage, uint32_t* pixels, int count, const uint32_t* shades)
{
    for (int x = 0; x < count; ++x) {
        const uint32_t alpha = coverage[x];
        const uint32_t covered = 0u - uint32_t(alpha != 0);
        pixels[x] = (shades[alpha] & covered) | (pixels[x] & ~covered);
    }
}

void ShadePlainRow(const uint8_t* coverage, uint32_t* pixels, int count, const uint32_t* shades)
{
    int x = 0;
    for (; x + kSpan <= count; x += kSpan) {
        uint64_t halves[2];
        std::memcpy(halves, coverage + x, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            ShadePlain(coverage + x, pixels + x, kSpan, shades);
    }
    ShadePlain(coverage + x, pixels + x, count - x, shades);
}

#if defined(KIT_INK_AVX2)

#define KIT_AVX2 __attribute__((target("avx2")))

// Four pixels' coverage, each in all four 16-bit lanes of its pixel.
KIT_AVX2 inline __m256i AlphaLanes(uint32_t four)
{
    const __m256i wide = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int(four)));
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0), 0);
}

// Shades of four pixels in 16-bit lanes, before the cut at 255.
KIT_AVX2 inline __m256i ShadeLanes(__m256i alpha, __m256i highLanes, __m256i lowLanes)
{
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    return _mm256_add_epi16(Div255Lanes8(_mm256_mullo_epi16(alpha, highLanes)),
        Div255Lanes8(_mm256_mullo_epi16(rest, lowLanes)));
}

// The shades of eight pixels worked out in lanes, the same arithmetic as
// Shades::Make; packing cuts each channel at 255 as BlendPlain does.
KIT_AVX2 void ShadeAvx2Row(const uint8_t* coverage, uint32_t* pixels, int count,
    const uint32_t* shades, rgb_color high, rgb_color low)
{
    static_assert(kSpan % 8 == 0);
    const __m256i highLanes = _mm256_setr_epi16(short(high.blue), short(high.green),
        short(high.red), 0, short(high.blue), short(high.green), short(high.red), 0,
        short(high.blue), short(high.green), short(high.red), 0, short(high.blue),
        short(high.green), short(high.red), 0);
    const __m256i lowLanes = _mm256_setr_epi16(short(low.blue), short(low.green), short(low.red), 0,
        short(low.blue), short(low.green), short(low.red), 0, short(low.blue), short(low.green),
        short(low.red), 0, short(low.blue), short(low.green), short(low.red), 0);
    int x = 0;
    for (; x + kSpan <= count; x += kSpan) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x));
        if (_mm_testz_si128(sixteen, sixteen))
            continue;
        for (int i = 0; i < kSpan; i += 8) {
            uint32_t firstFour, lastFour;
            std::memcpy(&firstFour, coverage + x + i, 4);
            std::memcpy(&lastFour, coverage + x + i + 4, 4);
            const __m256i packed
                = _mm256_packus_epi16(ShadeLanes(AlphaLanes(firstFour), highLanes, lowLanes),
                    ShadeLanes(AlphaLanes(lastFour), highLanes, lowLanes));
            // Packing works within each half: pixels 0 1 4 5 | 2 3 6 7 back in order.
            const __m256i shade = _mm256_or_si256(_mm256_permute4x64_epi64(packed, 0xd8),
                _mm256_set1_epi32(int(0xff000000u)));
            const __m256i alpha = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + x + i)));
            auto* at = reinterpret_cast<__m256i*>(pixels + x + i);
            const __m256i bare = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
            _mm256_storeu_si256(at, _mm256_blendv_epi8(shade, _mm256_loadu_si256(at), bare));
        }
    }
    ShadePlain(coverage + x, pixels + x, count - x, shades);
}

#undef KIT_AVX2

#endif

void ShadeRow(const uint8_t* coverage, uint32_t* pixels, int count, const Shades& shades)
{
    static const InkBlendPath fastest = FastestInkBlendPath();
    ShadeRowWith(fastest, coverage, pixels, count, shades);
}

}  // namespace

void ShadeRowWith(InkBlendPath path, const uint8_t* coverage, uint32_t* pixels, int count,
    const Shades& shades)
{
#if defined(KIT_INK_AVX2)
    if (path == InkBlendPath::Avx2) {
        ShadeAvx2Row(coverage, pixels, count, shades.pixel, shades.high, shades.low);
        return;
    }
#endif
    ShadePlainRow(coverage, pixels, count, shades.pixel);
}

void Shades::Make(Shades& shades, rgb_color high, rgb_color low)
{
    shades.high = high;
    shades.low = low;
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        // As cairo inks a glyph's coverage: each channel premultiplied and rounded.
        const uint32_t ink = (alpha << 24) | (Div255(high.red * alpha) << 16)
            | (Div255(high.green * alpha) << 8) | Div255(high.blue * alpha);
        uint32_t pixel = 0;
        BlendPlain(&ink, &pixel, 1, low);
        shades.pixel[alpha] = pixel;
    }
}

bool WriteCoverage(cairo_surface_t* target, cairo_surface_t* coverage, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, const Shades& shades)
{
    const unsigned char* from = cairo_image_surface_get_data(coverage);
    if (from == nullptr || cairo_image_surface_get_format(coverage) != CAIRO_FORMAT_A8)
        return false;
    const int stride = cairo_image_surface_get_stride(coverage);
    return ForEachRowInside(target, originX, originY, cairo_image_surface_get_width(coverage),
        cairo_image_surface_get_height(coverage), rects, [&](uint32_t* row, int y, int x0, int x1) {
            const auto* source = reinterpret_cast<const uint8_t*>(from + (y - originY) * stride);
            ShadeRow(source + (x0 - originX), row + x0, x1 - x0, shades);
        });
}

bool WriteRuns(cairo_surface_t* target, const CoverageRuns& runs, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, const Shades& shades)
{
    return ForEachRowInside(target, originX, originY, runs.Width(), runs.Height(), rects,
        [&](uint32_t* row, int y, int x0, int x1) {
            runs.ForEachStretch(y - originY, x0 - originX, x1 - originX,
                [&](int x, const uint8_t* coverage, int count) {
                    ShadeRow(coverage, row + (originX + x), count, shades);
                });
        });
}

}  // namespace kit
