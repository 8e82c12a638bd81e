#include <Font.h>

#include "TextLayout.h"

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

// The face every BFont starts from; Pango finds it (and fallbacks for the
// scripts it lacks) through fontconfig at layout time.
constexpr const char* kBoldFamily = "DejaVu Sans Bold";
constexpr const char* kBoldPattern = "DejaVu Sans:bold";
constexpr float kDefaultSize = 12;

const BFont kBoldFont;

// Whether fontconfig resolves the bold face to a font file that exists.
bool FindBoldFace()
{
    if (!FcInit())
        return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kBoldPattern));
    if (pattern == nullptr)
        return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    FcChar8* file = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
        && file != nullptr && access(reinterpret_cast<const char*>(file), R_OK) == 0;
    FcPatternDestroy(match);
    return found;
}

}  // namespace

const BFont* be_bold_font = &kBoldFont;

status_t init_fonts()
{
    static std::once_flag once;
    static status_t status = B_OK;
    std::call_once(once, [] {
        if (FindBoldFace())
            return;
        status = B_NAME_NOT_FOUND;
        std::fprintf(stderr,
            "%s: no font found through fontconfig for \"%s\" (install fonts-dejavu-core)\n",
            program_invocation_short_name, kBoldPattern);
    });
    return status;
}

BFont::BFont() : fFamily(kBoldFamily), fSize(kDefaultSize)
{
}

BFont::BFont(const BFont* font) : BFont()
{
    if (font != nullptr)
        *this = *font;
}

void BFont::SetSize(float pixels)
{
    // Pango takes no negative or absurd sizes; keep what callers compute in
    // a range it draws.
    if (!(pixels > 0))
        pixels = 1;
    fSize = std::min(pixels, 10000.0f);
}

float BFont::Size() const
{
    return fSize;
}

float BFont::StringWidth(const char* text) const
{
    return StringWidth(text, -1);
}

float BFont::StringWidth(const char* text, int32 length) const
{
    kit::TextLayout& layout = kit::TextLayout::ForThisThread();
    layout.Set(*this, kit::TextSpan(text, length));
    return layout.Width();
}

void BFont::GetHeight(font_height* height) const
{
    if (height != nullptr)
        *height = kit::TextLayout::ForThisThread().Metrics(*this);
}
