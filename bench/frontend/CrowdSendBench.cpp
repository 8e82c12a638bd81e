// How long `quorvant-remote send` waits for the front end's answer while
// 127 other clients keep asking it things and never read a reply: each of
// them keeps its socket full of requests that want one, as a stuck or
// hostile program would. The reference is the same `send` with no crowd,
// measured in the same run; both are whole runs of the program, start to
// exit, as a script would see them. The window stays hidden, so the keys
// (Up) change nothing.
//
//   frontend_crowd_send_bench [--sends N]   (default 60 of each)
#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kCrowd = 127;

int ConnectTo(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Requests that want a reply, as a messenger writes them.
std::string Burst()
{
    std::string frames;
    const std::string flat = BMessage(quorvant::kKeyUp).Flatten();
    for (uint32 serial = 1; serial <= 64; serial++) {
        for (const uint32 word : { uint32(flat.size() + 8), serial, uint32(1) })
            for (int shift = 0; shift < 32; shift += 8)
                frames += char(word >> shift);
        frames += flat;
    }
    return frames;
}

struct Sends {
    std::vector<double> ms;
    int refused = 0;
    int failed = 0;
};

Sends TimeSends(int count)
{
    Sends sends;
    for (int i = 0; i < count; i++) {
        testsupport::SpawnOptions spawn;
        spawn.stderrPath = "/dev/null";
        const auto start = std::chrono::steady_clock::now();
        testsupport::ChildProcess remote(
            { testsupport::BinaryPath("quorvant-remote"), "send", "up" }, spawn);
        const auto status = remote.Wait(10000ms);
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        const int code = status ? testsupport::ChildProcess::ExitCode(*status) : -1;
        if (!status)
            remote.Stop(SIGKILL);
        // Refused (its queue full) is an answer too; only silence is not.
        if (code == 0 || code == 1)
            sends.ms.push_back(ms);
        sends.refused += code == 1;
        sends.failed += code != 0 && code != 1;
    }
    std::sort(sends.ms.begin(), sends.ms.end());
    return sends;
}

double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 60;
    if (argc == 3 && std::strcmp(argv[1], "--sends") == 0)
        count = std::max(5, std::atoi(argv[2]));
    testsupport::ScopedRuntimeDir runtime;
    testsupport::ChildProcess player({ testsupport::BinaryPath("quorvant-player") });
    testsupport::SpawnOptions spawn;
    spawn.env = { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "1920x1080" } };
    testsupport::ChildProcess frontEnd({ testsupport::BinaryPath("quorvant") }, spawn);
    if (!testsupport::WaitUntil([] { return BMessenger(quorvant::kFrontEndSignature).IsValid(); },
            10000ms)) {
        std::fprintf(stderr, "frontend_crowd_send_bench: the front end never started\n");
        return 1;
    }
    std::this_thread::sleep_for(500ms);
    const Sends alone = TimeSends(count);

    std::string name = quorvant::kFrontEndSignature;
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string path = runtime.Path() + "/" + name + ".sock";
    const std::string burst = Burst();
    std::vector<int> crowd;
    for (int i = 0; i < kCrowd; i++) {
        const int fd = ConnectTo(path);
        if (fd >= 0)
            crowd.push_back(fd);
    }
    std::atomic<bool> stop { false };
    std::thread flood([&] {
        std::vector<size_t> offsets(crowd.size(), 0);
        while (!stop) {
            bool wrote = false;
            for (size_t c = 0; c < crowd.size(); c++) {
                const ssize_t sent = send(crowd[c], burst.data() + offsets[c],
                    burst.size() - offsets[c], MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0) {
                    wrote = true;
                    offsets[c] = (offsets[c] + size_t(sent)) % burst.size();
                }
            }
            if (!wrote)
                std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(2s);  // long enough for their replies to pile up unread
    const Sends crowded = TimeSends(count);
    stop = true;
    flood.join();
    for (int fd : crowd)
        close(fd);

    std::printf("send, %d runs each (ms): alone p50 %.1f p90 %.1f; beside %d clients that never "
                "read p50 %.1f p90 %.1f (%d refused, %d without an answer)\n",
        count, Percentile(alone.ms, 0.5), Percentile(alone.ms, 0.9), kCrowd,
        Percentile(crowded.ms, 0.5), Percentile(crowded.ms, 0.9), crowded.refused, crowded.failed);
    std::printf("send p90 beside %d non-reading clients %.1f ms (target <= 200 ms), alone "
                "%.1f ms: ratio %.2f\n",
        kCrowd, Percentile(crowded.ms, 0.9), Percentile(alone.ms, 0.9),
        Percentile(crowded.ms, 0.9) / std::max(0.001, Percentile(alone.ms, 0.9)));
    frontEnd.Stop(SIGTERM);
    player.Stop(SIGTERM);
    return crowded.failed == 0 ? 0 : 1;
}
