/*
 * Serves a script over a Unix socket on a thread of its own, one client at a time. The constructor
 * is already listening before the thread starts, so clients can connect as soon as it returns.
 * Serve accepts a client and Converse feeds its lines to the script until either side hangs up.
 * Both loops wait in short polls so that they notice the stop flag the destructor sets.
 */
#include "ScriptedMpd.h"

#include <cstring>
#include <string_view>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace playertest {

namespace {

constexpr int kPollMs = 20;  // how soon the thread sees the stop request

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        // A send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a client that
        // has hung up into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t wrote = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        text.remove_prefix(size_t(wrote));
    }
    return true;
}

}  // namespace

ScriptedMpd::ScriptedMpd(Script script) : fScript(std::move(script)), fSocket(fDir.File("socket"))
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, fSocket.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && listen(fd, 16) == 0) {
        // Set before the thread starts, because Serve reads it.
        fListener = fd;
        fThread = std::thread([this] { Serve(); });
    } else if (fd >= 0) {
        close(fd);
    }
}

ScriptedMpd::~ScriptedMpd()
{
    fStopping = true;
    if (fThread.joinable())
        fThread.join();
    // Closed only after the join, since the thread polls this descriptor until it ends.
    if (fListener >= 0)
        close(fListener);
}

void ScriptedMpd::Serve()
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

// Answers line by line until the script hangs up or the client does.
void ScriptedMpd::Converse(int client)
{
    if (!WriteAll(client, "OK MPD 0.23.5\n"))
        return;
    std::string pending;
    char buffer[512];
    while (!fStopping) {
        pollfd fd { client, POLLIN, 0 };
        const int ready = poll(&fd, 1, kPollMs);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        pending.append(buffer, size_t(got));
        // One read may bring several lines or part of one. From "status\nid" the first line is
        // answered and "id" waits for the rest.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;
             pending.erase(0, end + 1)) {
            const std::optional<std::string> answer
                = fScript(std::string_view(pending.data(), end));
            if (!answer || !WriteAll(client, *answer))
                return;
        }
    }
}

ScriptedMpd::Script FailsAfterSynchronizing()
{
    return [](std::string_view line) -> std::optional<std::string> {
        if (line.starts_with("idle"))
            return std::nullopt;
        if (line == "status")
            return "playlist: 7\nplaylistlength: 0\nstate: stop\nOK\n";
        return "OK\n";
    };
}

}  // namespace playertest
