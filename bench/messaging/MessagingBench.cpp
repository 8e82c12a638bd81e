// Measures, in one run, the synchronous BMessenger round trip of the
// playlist's "Entry i of Playlist" title request to another process, on the
// shared-memory path and on the socket path, and a raw socket ping-pong of
// the same frame sizes, then prints all three and the kit's ratios to the
// raw figure. Usage: messaging_bench [rounds]. The serving side is this
// program again, started with --serve in a private runtime directory. The
// socket path is measured on a thread of its own whose connection was made
// with QUORVANT_SHM=0, so both kit paths alternate in the same run.
#include "RawPingPong.h"
#include "Stats.h"

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Messenger.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kSignature = "application/x-vnd.quorvant-bench-player";
const std::string kTitle = "Entry 1234 of the demo playlist, a typical title";

BMessage TitleRequest(int32 index)
{
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", index);
    request.AddSpecifier("Playlist");
    return request;
}

BMessage TitleReply()
{
    BMessage reply(B_REPLY);
    reply.AddString("title", kTitle);
    return reply;
}

class TitleServer : public BApplication {
public:
    TitleServer() : BApplication(kSignature) {}
    void ReadyToRun() override
    {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what != B_GET_PROPERTY)
            return BApplication::MessageReceived(message);
        BMessage reply = TitleReply();
        message->SendReply(&reply);
    }
};

pid_t StartServer(const char* self)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        dup2(ready[1], STDOUT_FILENO);
        close(ready[0]);
        execl(self, self, "--serve", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char line[16] = {};
    ssize_t got = read(ready[0], line, sizeof line - 1);
    close(ready[0]);
    return got > 0 ? child : -1;
}

bool KitRoundTrips(int rounds, std::vector<double>* samples)
{
    BMessage request(B_GET_PROPERTY);
    BMessage reply;
    for (int i = 0; i < rounds; i++) {
        auto start = std::chrono::steady_clock::now();
        // As the playlist does it: the request emptied and refilled, a
        // messenger made for the request.
        request.MakeEmpty();
        request.AddSpecifier("Entry", i);
        request.AddSpecifier("Playlist");
        if (BMessenger(kSignature)
                .SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT)
            != B_OK)
            return false;
        const char* title = nullptr;
        if (reply.FindString("title", &title) != B_OK)
            return false;
        samples->push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return true;
}

// Runs blocks of round trips on its own thread, so on its own connection,
// one block at a time at the main thread's request.
class SocketPathClient {
public:
    SocketPathClient() : fThread([this] { Loop(); }) {}
    ~SocketPathClient()
    {
        {
            std::lock_guard<std::mutex> guard(fMutex);
            fQuit = true;
        }
        fChanged.notify_all();
        fThread.join();
    }
    bool Run(int rounds, std::vector<double>* samples)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fRounds = rounds;
        fSamples = samples;
        fChanged.notify_all();
        fChanged.wait(lock, [this] { return fRounds == 0; });
        return fOk;
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        for (;;) {
            fChanged.wait(lock, [this] { return fQuit || fRounds > 0; });
            if (fQuit)
                return;
            fOk = KitRoundTrips(fRounds, fSamples);
            fRounds = 0;
            fChanged.notify_all();
        }
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    int fRounds = 0;
    std::vector<double>* fSamples = nullptr;
    bool fOk = true;
    bool fQuit = false;
    std::thread fThread;
};

void Print(const char* name, const Summary& summary)
{
    std::printf("%-34s median %7.2f us   p99 %7.2f us\n", name, summary.median, summary.p99);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--serve") {
        TitleServer server;
        server.Run();
        return 0;
    }
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (rounds <= 0)
        rounds = 20000;

    char runtime[] = "/tmp/quorvant-bench-XXXXXX";
    if (mkdtemp(runtime) == nullptr)
        return 1;
    setenv("QUORVANT_RUNTIME_DIR", runtime, 1);

    size_t requestSize = 12 + TitleRequest(1234).Flatten().size();
    size_t replySize = 12 + TitleReply().Flatten().size();
    std::printf("frames: request %zu bytes, reply %zu bytes; %d rounds each\n", requestSize,
        replySize, rounds);

    pid_t server = StartServer("/proc/self/exe");
    if (server < 0) {
        std::fprintf(stderr, "messaging_bench: the server did not start\n");
        return 1;
    }
    RawPingPong raw(requestSize, replySize);
    SocketPathClient socketPath;
    std::vector<double> rawSamples, kitSamples, socketSamples, warmUp;
    // Warm-up (connections made, buffers grown), then short blocks taken in
    // turn so drift in the machine's load hits all alike. The socket-path
    // thread makes its connection while the shared memory is switched off.
    setenv("QUORVANT_SHM", "0", 1);
    bool ok = socketPath.Run(rounds / 10, &warmUp);
    unsetenv("QUORVANT_SHM");
    ok = ok && raw.Started() && raw.Run(rounds / 10, &warmUp)
        && KitRoundTrips(rounds / 10, &warmUp);
    constexpr int kBlocks = 40;
    for (int block = 0; ok && block < kBlocks; block++)
        ok = raw.Run(rounds / kBlocks, &rawSamples) && KitRoundTrips(rounds / kBlocks, &kitSamples)
            && socketPath.Run(rounds / kBlocks, &socketSamples);
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    // The server leaves its lock file behind (see AppServer.cpp).
    unlink((std::string(runtime) + "/application_x-vnd.quorvant-bench-player.sock.lock").c_str());
    rmdir(runtime);
    if (!ok) {
        std::fprintf(stderr, "messaging_bench: a run stopped early\n");
        return 1;
    }
    Summary rawSummary = Summarize(rawSamples);
    Summary kitSummary = Summarize(kitSamples);
    Summary socketSummary = Summarize(socketSamples);
    Print("raw socket ping-pong", rawSummary);
    Print("BMessenger title request", kitSummary);
    Print("BMessenger title request, socket", socketSummary);
    std::printf("ratio (kit / raw): median %.2f   p99 %.2f   (target <= 0.2)\n",
        kitSummary.median / rawSummary.median, kitSummary.p99 / rawSummary.p99);
    std::printf("ratio (kit socket path / raw): median %.2f   p99 %.2f\n",
        socketSummary.median / rawSummary.median, socketSummary.p99 / rawSummary.p99);
    return 0;
}
