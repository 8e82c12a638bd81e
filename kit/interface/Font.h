// A font: a fontconfig family and style at a size in pixels, laid out with
// Pango. Copies are cheap. be_bold_font is the kit's bold sans face
// ("DejaVu Sans:bold" by default, with fontconfig's fallbacks for scripts
// it lacks); it is resolved before the first window is made, and start-up
// fails with one line on stderr when no such face is found.
#pragma once

#include <InterfaceDefs.h>
#include <SupportDefs.h>

#include <string>

struct font_height {
    float ascent = 0;
    float descent = 0;
    float leading = 0;
};

class BFont {
public:
    BFont();  // the bold face at 12 px
    BFont(const BFont& font) = default;
    explicit BFont(const BFont* font);
    BFont& operator=(const BFont& font) = default;

    void SetSize(float pixels);
    float Size() const;
    // Width of the text as Pango lays it out, in pixels. Invalid UTF-8 is
    // measured as drawn (each bad byte shown as a replacement mark).
    float StringWidth(const char* text) const;
    float StringWidth(const char* text, int32 length) const;
    void GetHeight(font_height* height) const;

    // Kit-internal: the Pango family and style ("DejaVu Sans Bold"); the size is Size().
    const std::string& Family_() const { return fFamily; }
    bool operator==(const BFont& o) const = default;

private:
    std::string fFamily;
    float fSize = 12;
};

extern const BFont* be_bold_font;

// Resolves be_bold_font through fontconfig; B_OK, or B_NAME_NOT_FOUND with
// a line on stderr. Called by the first BWindow; callable earlier.
status_t init_fonts();
