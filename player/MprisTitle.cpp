/*
 * Turns a metadata dictionary into the id and title of a row. MprisTrackTitle falls back from the
 * title to the URL's file name, and MprisTitleIsProvisional makes the same comparison in reverse
 * to tell whether a given title came from the URL. Both rely on UrlFileName, so they agree on what
 * the name is.
 */
#include "MprisTitle.h"

namespace player {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        // Needs two characters after the '%'. Anything malformed stays as it is: "a%20b" becomes
        // "a b", but "100%" keeps its sign.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                const char byte = char(high * 16 + low);
                // A NUL would end the title early in the front end's buffers.
                if (byte != '\0')
                    decoded += byte;
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// At most kMostTitleBytes, not splitting a UTF-8 sequence.
std::string Cut(std::string text)
{
    if (text.size() <= kMostTitleBytes)
        return text;
    // text[end] is the first byte to go. If it is a continuation byte, the cut would split a
    // character, so end moves back to the lead byte: a two-byte character at 1023 and 1024 is
    // dropped whole, leaving 1023 bytes.
    size_t end = kMostTitleBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end--;
    text.resize(end);
    return text;
}

bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::string UrlFileName(std::string_view url)
{
    // Past the scheme and authority; the query and fragment are no part of
    // the name (a file URL encodes its own '?' and '#').
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
        const size_t path = url.find('/');
        url = path == std::string_view::npos ? std::string_view() : url.substr(path);
    }
    url = url.substr(0, url.find_first_of("?#"));
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    const size_t slash = url.rfind('/');
    return PercentDecoded(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string MprisTrackTitle(const MprisValue& metadata)
{
    if (const MprisValue* title = metadata.Find("xesam:title");
        title != nullptr && title->kind == MprisValue::Kind::String && !Blank(title->text))
        return Cut(title->text);
    if (const MprisValue* url = metadata.Find("xesam:url");
        url != nullptr && url->kind == MprisValue::Kind::String && !Blank(url->text)) {
        std::string name = UrlFileName(url->text);
        return Cut(Blank(name) ? url->text : std::move(name));
    }
    return kUntitled;
}

bool MprisTitleIsProvisional(const MprisValue& metadata)
{
    const MprisValue* title = metadata.Find("xesam:title");
    if (title == nullptr || title->kind != MprisValue::Kind::String || Blank(title->text))
        return true;
    const MprisValue* url = metadata.Find("xesam:url");
    if (url == nullptr || url->kind != MprisValue::Kind::String)
        return false;
    // The name can be empty, and every string ends with an empty one; without that test below, a
    // real title would count as provisional.
    const std::string name = UrlFileName(url->text);
    return title->text == url->text || (!name.empty() && title->text.ends_with(name));
}

std::string MprisTrackId(const MprisValue& metadata)
{
    const MprisValue* id = metadata.Find("mpris:trackid");
    const std::string* text = id != nullptr ? id->AsText() : nullptr;
    return text != nullptr ? *text : std::string();
}

}  // namespace player
