/*
 * Takes a line apart at its spaces, checks each of the four pieces and only then builds the
 * button, so a bad line never gives a half-filled result. The name it returns is a view into the
 * caller's text and must not outlive it. Nothing is kept between calls.
 */
#include "LircDecoder.h"

#include <array>
#include <utility>

namespace remote {

namespace {

// lircd prints the repeat count with %02x; more than 8 digits cannot be a
// count it sent.
constexpr size_t kMaxRepeatDigits = 8;
constexpr size_t kCodeDigits = 16;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint32 HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return uint32(c - '0');
    if (c >= 'a' && c <= 'f')
        return uint32(c - 'a' + 10);
    return uint32(c - 'A' + 10);
}

bool IsNameChar(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison.
    return c > ' ' && c != '\x7f';
}

// Takes the next field up to a single space (or the end) off `rest`.
std::string_view TakeField(std::string_view& rest)
{
    const size_t end = rest.find(' ');
    std::string_view field = rest.substr(0, end);
    // A space at the very end also leaves `rest` empty, so a missing field and an empty last one
    // look the same to the caller.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

template <typename Predicate>
bool AllOf(std::string_view text, Predicate predicate)
{
    for (char c : text) {
        if (!predicate(c))
            return false;
    }
    return true;
}

}  // namespace

std::optional<LircButton> DecodeLircLine(std::string_view line)
{
    std::string_view rest = line;
    const std::string_view code = TakeField(rest);
    const bool codeEnded = !rest.empty();
    const std::string_view repeat = TakeField(rest);
    const bool repeatEnded = !rest.empty();
    const std::string_view name = TakeField(rest);
    const bool nameEnded = !rest.empty();
    // This is the whole remainder, not one field: a fifth field would leave a space in it, which
    // IsNameChar rejects.
    const std::string_view remoteName = rest;

    if (!codeEnded || !repeatEnded || !nameEnded)
        return std::nullopt;
    if (code.size() != kCodeDigits || !AllOf(code, IsHexDigit))
        return std::nullopt;
    if (repeat.size() < 2 || repeat.size() > kMaxRepeatDigits || !AllOf(repeat, IsHexDigit))
        return std::nullopt;
    if (name.empty() || !AllOf(name, IsNameChar))
        return std::nullopt;
    if (remoteName.empty() || !AllOf(remoteName, IsNameChar))
        return std::nullopt;

    LircButton button;
    button.name = name;
    // "0a" gives 0 * 16 + 10 = 10; eight digits at most just fit in 32 bits.
    for (char c : repeat)
        button.repeat = button.repeat * 16 + HexValue(c);
    return button;
}

}  // namespace remote
