/*
 * The constructor binds and listens before it starts the thread, so a client can connect as soon
 * as the object exists. Serve takes one client at a time and closes it once Converse returns,
 * which happens on idle, a second of silence, a failed read or write, or the stop request. Both
 * loops wait in bounded polls, so fStopping is noticed even when nobody talks.
 */
#include "FlakyMpd.h"

#include <cstring>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace playertest {

namespace {

constexpr int kPollMs = 20;  // how soon the thread sees the stop request

// send may take just part of the text, so the loop drops what went out and sends the rest.
// MSG_NOSIGNAL makes a closed peer an error return here, not a SIGPIPE that ends the test.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t wrote = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        text.remove_prefix(size_t(wrote));
    }
    return true;
}

}  // namespace

FlakyMpd::FlakyMpd() : fSocket(fDir.File("socket"))
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The zeroed struct and the byte held back keep the path null-terminated.
    std::strncpy(address.sun_path, fSocket.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && listen(fd, 16) == 0) {
        fListener = fd;
        fThread = std::thread([this] { Serve(); });
    } else if (fd >= 0) {
        close(fd);
    }
}

FlakyMpd::~FlakyMpd()
{
    // The thread polls fListener, so it must be joined before the descriptor is closed.
    fStopping = true;
    if (fThread.joinable())
        fThread.join();
    if (fListener >= 0)
        close(fListener);
}

void FlakyMpd::Serve()
{
    while (!fStopping) {
        pollfd listener { fListener, POLLIN, 0 };
        if (poll(&listener, 1, kPollMs) <= 0)
            continue;
        const int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        fConnections++;
        Converse(client);
        close(client);
    }
}

// Answers line by line until the client asks to idle (or goes quiet).
void FlakyMpd::Converse(int client)
{
    if (!WriteAll(client, "OK MPD 0.23.5\n"))
        return;
    std::string pending;
    char buffer[512];
    while (!fStopping) {
        pollfd fd { client, POLLIN, 0 };
        if (poll(&fd, 1, kPollMs * 50) <= 0)
            return;
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        pending.append(buffer, size_t(got));
        // One read may hold several lines or half of one; the unfinished tail stays in pending for
        // the next read. line points into pending and is valid only until the erase.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;
             pending.erase(0, end + 1)) {
            const std::string_view line(pending.data(), end);
            if (line.starts_with("idle"))
                return;
            const bool answered = line == "status"
                ? WriteAll(client, "playlist: 7\nplaylistlength: 0\nstate: stop\nOK\n")
                : WriteAll(client, "OK\n");
            if (!answered)
                return;
        }
    }
}

}  // namespace playertest
