/*
 * Turns command-line text or the environment into an MpdAddress, and an address back into words
 * for messages. Parse takes off the password, tells socket names from network addresses and leaves
 * the latter to SplitHostPort; FromEnvironment lets libmpdclient do the reading. Parse and
 * ParseMpdTimeout write their result only on success, so malformed input leaves the caller's value
 * as it was.
 */
#include "MpdAddress.h"

#include <mpd/settings.h>

#include <charconv>
#include <cstdlib>

#include <arpa/inet.h>

namespace player {

namespace {

bool ParsePort(std::string_view text, unsigned* port)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be digits, so "6600x" and an empty port both fail. Zero is refused
    // because port 0 in an MpdAddress means that none was given.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return false;
    *port = value;
    return true;
}

// Splits "host:port"; a bracketed or bare IPv6 literal keeps its colons.
bool SplitHostPort(std::string_view text, std::string* host, unsigned* port)
{
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        // Refusing "[]" here also guarantees that the host has a first character for the check
        // below.
        if (close == std::string_view::npos || close == 1)
            return false;
        *host = std::string(text.substr(1, close - 1));
        if (host->front() == '/' || host->front() == '@')
            return false;  // brackets hold a network address, never a socket
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty())
            return true;
        // After the bracket only a port may follow: "[::1]:6601" passes, "[::1]6601" does not.
        return rest.starts_with(':') && ParsePort(rest.substr(1), port);
    }
    const size_t colon = text.find(':');
    // With no colon, or with two or more, the whole text is the host and port keeps its value, so
    // a bare "::1" cannot carry a port.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        *host = std::string(text);
        return true;
    }
    *host = std::string(text.substr(0, colon));
    return !host->empty() && ParsePort(text.substr(colon + 1), port);
}

bool IsIpv6Literal(const std::string& host)
{
    in6_addr address;
    return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// The socket libmpdclient tries first when nothing names MPD.
std::string DefaultSocket()
{
    mpd_settings* settings = mpd_settings_new(nullptr, 0, 0, nullptr, nullptr);
    const char* host = settings != nullptr ? mpd_settings_get_host(settings) : nullptr;
    // The host string belongs to settings, so it is copied before they are freed.
    std::string socket = host != nullptr && host[0] == '/' ? host : "/run/mpd/socket";
    if (settings != nullptr)
        mpd_settings_free(settings);
    return socket;
}

}  // namespace

status_t MpdAddress::Parse(std::string_view text, MpdAddress* address)
{
    MpdAddress parsed;
    // A leading '@' names an abstract socket; any other '@' ends a password.
    const size_t at = text.find('@');
    // The first '@' past the start ends the password, so "pw@@mpd" gives the password "pw" and the
    // abstract socket "@mpd". A password that itself holds an '@' would be cut short there.
    if (at != std::string_view::npos && at > 0) {
        parsed.password = std::string(text.substr(0, at));
        text = text.substr(at + 1);
    }
    if (text.empty())
        return B_BAD_VALUE;
    if (text[0] == '/' || text[0] == '@') {
        if (text.size() == 1)
            return B_BAD_VALUE;
        parsed.host = std::string(text);
    } else if (!SplitHostPort(text, &parsed.host, &parsed.port))
        return B_BAD_VALUE;
    *address = std::move(parsed);
    return B_OK;
}

MpdAddress MpdAddress::FromEnvironment()
{
    MpdAddress address;
    // Without MPD_HOST libmpdclient tries a chain of defaults; leave the
    // host empty so it still does.
    const char* environmentHost = getenv("MPD_HOST");
    if (environmentHost == nullptr || environmentHost[0] == '\0')
        return address;
    mpd_settings* settings = mpd_settings_new(nullptr, 0, 0, nullptr, nullptr);
    if (settings == nullptr)
        return address;
    // Host and password are copied into the address because both pointers die with settings.
    if (const char* host = mpd_settings_get_host(settings))
        address.host = host;
    if (const char* password = mpd_settings_get_password(settings))
        address.password = password;
    address.port = mpd_settings_get_port(settings);
    mpd_settings_free(settings);
    return address;
}

std::string MpdAddress::Describe() const
{
    if (host.empty())
        return "its default address (" + DefaultSocket() + " or localhost:6600)";
    if (IsSocket() || port == 0)
        return host;
    const std::string portText = std::to_string(port);
    // The brackets keep the address's own colons apart from the port's, as in "[::1]:6601", a form
    // that Parse reads back.
    if (IsIpv6Literal(host))
        return "[" + host + "]:" + portText;
    // Only MPD_HOST can give this: libmpdclient looks the whole of it up.
    if (host.find(':') != std::string::npos)
        return "host \"" + host + "\" (a name: MPD_HOST takes no port), port " + portText;
    return host + ":" + portText;
}

status_t ParseMpdTimeout(std::string_view text, unsigned* timeoutMs)
{
    constexpr unsigned kLongest = 86400;
    unsigned seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The upper bound is checked before the multiplication, which therefore stays at or below
    // 86400000 and fits an unsigned.
    if (error != std::errc() || end != text.data() + text.size() || seconds == 0
        || seconds > kLongest)
        return B_BAD_VALUE;
    *timeoutMs = seconds * 1000;
    return B_OK;
}

}  // namespace player
