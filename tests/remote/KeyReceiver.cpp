// A stand-in for the front end in the remote's tests: it serves the front
// end's signature and appends the `what` of every message it receives to
// the file named on its command line, one hexadecimal code a line.
// With --take-nothing it listens on the front end's socket but takes no
// message: each connection is closed, unanswered, as soon as something
// arrives on it.
#include <Application.h>
#include <Message.h>
#include <QuorvantProtocol.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class KeyRecorder : public BApplication {
public:
    explicit KeyRecorder(FILE* log) : BApplication(quorvant::kFrontEndSignature), fLog(log) {}

    void MessageReceived(BMessage* message) override
    {
        fprintf(fLog, "%08x\n", unsigned(message->what));
        fflush(fLog);
    }

private:
    FILE* fLog;
};

// The kit's socket for the front end's signature: '/' becomes '_'.
std::string FrontEndSocketPath()
{
    std::string name = quorvant::kFrontEndSignature;
    std::replace(name.begin(), name.end(), '/', '_');
    const char* runtime = getenv("QUORVANT_RUNTIME_DIR");
    return std::string(runtime ? runtime : ".") + "/" + name + ".sock";
}

int TakeNothing()
{
    const std::string path = FrontEndSocketPath();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return 1;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(path.c_str());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 16) != 0) {
        perror(path.c_str());
        return 1;
    }
    std::vector<pollfd> watched { { listener, POLLIN, 0 } };
    for (;;) {
        if (poll(watched.data(), watched.size(), -1) < 0)
            return 1;
        for (size_t i = watched.size(); i-- > 1;) {
            if (watched[i].revents != 0) {
                close(watched[i].fd);
                watched.erase(watched.begin() + long(i));
            }
        }
        if (watched[0].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                watched.push_back({ client, POLLIN, 0 });
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[2]) == "--take-nothing")
        return TakeNothing();
    if (argc != 2) {
        fprintf(stderr, "usage: %s LOG [--take-nothing]\n", argv[0]);
        return 2;
    }
    FILE* log = fopen(argv[1], "a");
    if (!log) {
        perror(argv[1]);
        return 1;
    }
    KeyRecorder recorder(log);
    recorder.Run();
    fclose(log);
    return 0;
}
