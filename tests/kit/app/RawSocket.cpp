/*
 * Talks to an application's Unix socket directly, without a messenger, so tests can send and
 * inspect exact bytes. A path from SocketPath goes to Connect or Listen, which return a descriptor
 * the caller must close, or -1. Frame builds the bytes that WriteAll sends, and ReadFrame takes
 * one such frame back off the stream. ClosedByPeer consumes whatever is still unread, so frames of
 * interest must be read before it is called.
 */
#include "RawSocket.h"

#include <Message.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rawsocket {

std::string SocketPath(const std::string& runtime, const std::string& signature)
{
    std::string name = signature;
    // A '/' in the signature would name a directory: "application/x-demo" becomes
    // "application_x-demo.sock".
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return runtime + "/" + name + ".sock";
}

namespace {

// A fresh stream socket and the address of path, for Connect and Listen.
int StreamSocketFor(const std::string& path, sockaddr_un* address)
{
    *address = sockaddr_un {};
    address->sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the zero set above still ends the
    // path.
    std::strncpy(address->sun_path, path.c_str(), sizeof address->sun_path - 1);
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

int Connect(const std::string& path)
{
    sockaddr_un address;
    int fd = StreamSocketFor(path, &address);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, and callers should see why connect failed.
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int Listen(const std::string& path)
{
    sockaddr_un address;
    int fd = StreamSocketFor(path, &address);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ReadFrame(int fd, std::string* frame)
{
    auto readExactly = [fd](char* to, size_t size) {
        for (size_t done = 0; done < size;) {
            // A stream may deliver fewer bytes than asked, hence the loop; 0 means that the other
            // end closed before the frame was complete.
            ssize_t got = recv(fd, to + done, size - done, 0);
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
    };
    frame->assign(4, '\0');
    if (!readExactly(frame->data(), 4))
        return false;
    // Going through uchar stops a byte such as 0xff from being sign-extended and filling the
    // higher bytes.
    uint32 length = uint32(uchar((*frame)[0])) | uint32(uchar((*frame)[1])) << 8
        | uint32(uchar((*frame)[2])) << 16 | uint32(uchar((*frame)[3])) << 24;
    // Checked before the resize, so a wild length cannot claim up to 4 GiB of memory.
    if (length > (1u << 20))
        return false;
    frame->resize(4 + length);
    return readExactly(frame->data() + 4, length);
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error return instead of a SIGPIPE
        // that would end the test program.
        ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += size_t(sent);
    }
    return true;
}

std::string Frame(const BMessage& message, uint32 serial, uint32 flags)
{
    std::string body = message.Flatten();
    std::string frame(12, '\0');
    // The length counts the serial, the flags and the body but not itself: a body of 24 bytes
    // gives 32, in a frame of 36.
    uint32 fields[3] = { uint32(body.size() + 8), serial, flags };
    for (int f = 0; f < 3; f++) {
        for (int i = 0; i < 4; i++)
            frame[size_t(f * 4 + i)] = char(fields[f] >> (8 * i));
    }
    return frame + body;
}

bool ClosedByPeer(int fd, int timeoutMs)
{
    char buffer[4096];
    for (;;) {
        pollfd entry { fd, POLLIN, 0 };
        // The timeout starts again after each read, so a peer that keeps sending can hold this
        // longer than timeoutMs.
        if (poll(&entry, 1, timeoutMs) <= 0)
            return false;
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        // A reset counts as closed too, since a peer that closes with unread input may cause one
        // instead of a plain end of stream.
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            return true;
        if (got < 0)
            return false;
    }
}

}  // namespace rawsocket
