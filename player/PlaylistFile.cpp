/*
 * Reads a playlist file into a list of titles that are valid UTF-8. LoadPlaylistFile opens the
 * file, checks its kind and size on the open descriptor, and reads it whole under the byte limit.
 * ParsePlaylist then splits the text into lines and passes each through SanitizeUtf8. The caller's
 * list is replaced only when every check has passed; otherwise *reason says why.
 */
#include "PlaylistFile.h"

#include "PlayerBackend.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace player {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence starting at text[at], or 0.
// Overlong forms, surrogates and code points past U+10FFFF are rejected.
size_t SequenceLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // NUL is left out of the one-byte range, so it falls through to 0 and gets replaced like an
    // invalid byte.
    if (lead >= 0x01 && lead <= 0x7F)
        return 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second byte shuts out forms that the lead byte alone would allow: E0 80 is
        // overlong, ED A0 begins a surrogate, F0 80 is overlong and F4 90 would pass U+10FFFF.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    // A sequence cut off by the end of the text is invalid; testing this first keeps the reads
    // below in bounds.
    if (text.size() - at < length)
        return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; i++) {
        if (!IsContinuation(static_cast<unsigned char>(text[at + i])))
            return 0;
    }
    return length;
}

}  // namespace

std::string SanitizeUtf8(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = SequenceLength(text, at);
        if (length == 0) {
            clean += kReplacement;
            // Moves on by one byte, so a valid character after a broken sequence survives: E2 82
            // 41 becomes two marks and then "A".
            at++;
        } else {
            clean.append(text, at, length);
            at += length;
        }
    }
    return clean;
}

std::vector<std::string> ParsePlaylist(std::string_view text)
{
    std::vector<std::string> titles;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' still counts. "a\r\n\nb" gives "a" and "b".
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            titles.push_back(SanitizeUtf8(line));
    }
    return titles;
}

namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

std::string TooLarge()
{
    return "larger than " + std::to_string(kMaxPlaylistBytes >> 20)
        + " MiB; give a smaller file of one title a line";
}

}  // namespace

status_t LoadPlaylistFile(const std::string& path, std::vector<std::string>* titles,
    std::string* reason)
{
    // Non-blocking, so a FIFO with no writer is refused instead of hanging
    // the open; a regular file reads as ever.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return B_IO_ERROR;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the one read even if
    // the path is replaced meanwhile.
    if (fstat(fd, &info) != 0) {
        *reason = std::strerror(errno);
        // The reason is taken before close, which may change errno.
        close(fd);
        return B_IO_ERROR;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = std::string("it is ") + KindOf(info.st_mode)
            + ", not a regular file; give a text file of one title a line";
        close(fd);
        return B_BAD_VALUE;
    }
    if (info.st_size > off_t(kMaxPlaylistBytes)) {
        *reason = TooLarge();
        close(fd);
        return B_BAD_VALUE;
    }
    // The file may grow while it is read: the bound holds for what is read.
    std::string content;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *reason = std::strerror(errno);
            close(fd);
            return B_IO_ERROR;
        }
        // Tested before appending, so content does not exceed the limit; a file of exactly
        // kMaxPlaylistBytes is accepted.
        if (content.size() + size_t(got) > kMaxPlaylistBytes) {
            *reason = TooLarge();
            close(fd);
            return B_BAD_VALUE;
        }
        content.append(buffer, size_t(got));
    }
    close(fd);
    std::vector<std::string> parsed = ParsePlaylist(content);
    // Counts titles after parsing, so empty lines do not use up the limit.
    if (parsed.size() > kMaxEntries) {
        *reason = "more than " + std::to_string(kMaxEntries)
            + " titles, the most the front end shows; give a shorter file";
        return B_BAD_VALUE;
    }
    *titles = std::move(parsed);
    return B_OK;
}

}  // namespace player
