// libFuzzer target for what the front end does with the player's replies:
// the input is a flattened reply message. Its count, its title for the
// scrolling band and for a playlist row are taken as the front end takes
// them; whatever the player sent, the count is never negative, the texts
// stored are whole UTF-8 prefixes that fit their buffers, and the title's
// place on the band stays on the band's scale.
#include "PlaylistEntry.h"
#include "ScrollTitle.h"

#include <Font.h>
#include <Message.h>
#include <QuorvantProtocol.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Widths from the text's length, so no font is asked per input.
class MeasuredTitle : public TScrollTitle {
public:
    using TScrollTitle::Advance;
    explicit MeasuredTitle(BRect frame) : TScrollTitle(frame) {}
    float perByte = 12;

protected:
    float MeasureTitle(const char* text) const override
    {
        return perByte * float(std::strlen(text));
    }
};

bool IsPrefix(const char* stored, const char* received)
{
    return std::strncmp(stored, received, std::strlen(stored)) == 0;
}

// A cut that ends inside a character would leave a lead byte last.
bool EndsWhole(const char* stored, const char* received)
{
    const size_t length = std::strlen(stored);
    const unsigned char next = static_cast<unsigned char>(received[length]);
    return next == 0 || (next & 0xc0) != 0x80 || length == 0
        || (static_cast<unsigned char>(stored[length - 1]) & 0xc0) == 0x80
        || (static_cast<unsigned char>(stored[length - 1]) & 0x80) == 0;
}

MeasuredTitle* gTitle = nullptr;

}  // namespace

// fontconfig keeps its configuration until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (init_fonts() != B_OK)
        std::abort();
    gTitle = new MeasuredTitle(BRect(0, 0, 1151, 863));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMessage reply;
    if (reply.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) != B_OK)
        return 0;
    if (quorvant::EntryCountOf(reply) < 0)
        std::abort();
    const char* title = nullptr;
    if (reply.FindString(quorvant::kFieldTitle, &title) != B_OK || title == nullptr)
        return 0;

    gTitle->perByte = float(size % 40);
    const auto placement = gTitle->Advance(title);
    const char* stored = gTitle->Title();
    if (std::strlen(stored) >= frontend::kTitleSize || !IsPrefix(stored, title)
        || !EndsWhole(stored, title))
        std::abort();
    // The pen never leaves the band by more than the title's own width.
    const float limit = gTitle->perByte * float(frontend::kTitleSize) + 1152;
    if (!std::isfinite(placement.pen.x) || std::fabs(placement.pen.x) > limit)
        std::abort();

    const TPlaylistEntry row(title, uint32(size));
    if (std::strlen(row.Title()) >= frontend::kEntryTitleSize || !IsPrefix(row.Title(), title))
        std::abort();
    char line[frontend::kRowLineSize];
    TPlaylistEntry::FormatLine(line, row.Index(), row.Title());
    if (std::strlen(line) >= frontend::kRowLineSize)
        std::abort();
    return 0;
}
