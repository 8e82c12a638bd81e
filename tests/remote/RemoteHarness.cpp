#include "RemoteHarness.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace remotetest {

using testsupport::ChildProcess;
using testsupport::SpawnOptions;
using testsupport::TempDir;

namespace {

std::string NameOf(uint32 code)
{
    switch (code) {
    case quorvant::kKeyUp:
        return "up";
    case quorvant::kKeyDown:
        return "down";
    case quorvant::kKeyOk:
        return "ok";
    case quorvant::kKeyCancel:
        return "cancel";
    default: {
        char hex[16];
        snprintf(hex, sizeof hex, "%08x", unsigned(code));
        return hex;
    }
    }
}

// A new empty file in dir whose name starts with prefix.
std::string NewFile(const TempDir& dir, const std::string& prefix)
{
    // mkstemp fills in the X's in place and creates the file, so files with the same prefix can
    // share one directory.
    std::string path = dir.File(prefix + "-XXXXXX");
    const int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    return path;
}

}  // namespace

std::vector<std::string> RecordedKeys(const std::string& logPath)
{
    std::vector<std::string> keys;
    // The log holds one hexadecimal code a line; an empty log gives no keys, and std::stoul throws
    // on a line that has no hex digits.
    for (const std::string& line : Lines(testsupport::ReadFile(logPath)))
        keys.push_back(NameOf(uint32(std::stoul(line, nullptr, 16))));
    return keys;
}

KeyReceiver::KeyReceiver(const TempDir& dir, Kind kind) : fLog(NewFile(dir, "keys"))
{
    std::vector<std::string> argv = { testsupport::BinaryPath("remote_key_receiver"), fLog };
    if (kind == Kind::TakesNothing)
        argv.push_back("--take-nothing");
    fProcess = ChildProcess(argv);
    fReady = testsupport::WaitUntil([] { return FrontEndServed(); }, 10000ms);
}

std::vector<std::string> KeyReceiver::WaitForKeys(size_t count,
    std::chrono::milliseconds timeout) const
{
    // The outcome of the wait is dropped on purpose: after a timeout the caller gets the shorter
    // list, and its comparison shows which keys are missing.
    testsupport::WaitUntil([&] { return Keys().size() >= count; }, timeout);
    return Keys();
}

bool FrontEndServed()
{
    return BMessenger(quorvant::kFrontEndSignature).IsValid();
}

PlayerProcess::PlayerProcess(const TempDir& dir, std::vector<std::string> args)
    : fErr(NewFile(dir, "player-err"))
{
    args.insert(args.begin(), testsupport::BinaryPath("quorvant-player"));
    SpawnOptions options;
    options.stderrPath = fErr;
    fProcess = ChildProcess(args, options);
    fReady = testsupport::WaitUntil([] { return BMessenger(quorvant::kPlayerSignature).IsValid(); },
        10000ms);
}

// Asking changes the volume too. After volume 40, two steps up and one down, a call with
// kVolumeDown takes the last step back and returns 40. Delivery and reply may each take 2000000
// microseconds, or 2 s.
std::optional<int32> PlayerVolumeAfter(uint32 what)
{
    BMessage request = quorvant::TransportRequest(what);
    BMessage reply;
    int32 level = -1;
    if (BMessenger(quorvant::kPlayerSignature).SendMessage(&request, &reply, 2000000, 2000000)
            != B_OK
        || reply.FindInt32(quorvant::kFieldVolume, &level) != B_OK)
        return std::nullopt;
    return level;
}

RemoteRun RunRemote(const std::vector<std::string>& args, const TempDir& dir,
    std::chrono::milliseconds timeout)
{
    SpawnOptions options;
    options.stdoutPath = NewFile(dir, "run-out");
    options.stderrPath = NewFile(dir, "run-err");
    std::vector<std::string> argv = { testsupport::BinaryPath("quorvant-remote") };
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess process(argv, options);
    RemoteRun run;
    // With no status in time, exitCode keeps its -1000, and the files give whatever was printed
    // until then.
    if (const std::optional<int> status = process.Wait(timeout))
        run.exitCode = ChildProcess::ExitCode(*status);
    run.out = testsupport::ReadFile(options.stdoutPath);
    run.err = testsupport::ReadFile(options.stderrPath);
    return run;
}

RemoteProcess::RemoteProcess(const std::vector<std::string>& args, const TempDir& dir,
    const std::string& stdinPath)
    : fErr(NewFile(dir, "remote-err"))
{
    SpawnOptions options;
    options.stderrPath = fErr;
    options.stdoutPath = fErr;
    options.stdinPath = stdinPath;
    std::vector<std::string> argv = { testsupport::BinaryPath("quorvant-remote") };
    argv.insert(argv.end(), args.begin(), args.end());
    fProcess = ChildProcess(argv, options);
}

bool RemoteProcess::WaitForErr(const std::string& text, std::chrono::milliseconds timeout) const
{
    // Searches everything printed since the start, so an earlier match ends the wait at once; to
    // await a repeated message, compare CountOf instead.
    return testsupport::WaitUntil([&] { return Err().find(text) != std::string::npos; }, timeout);
}

int RemoteProcess::StopWith(int signal)
{
    return ChildProcess::ExitCode(fProcess.Stop(signal));
}

namespace {

std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "remote test";
}

}  // namespace

// Members are destroyed in reverse order: the receiver goes before the directories it uses, and
// the watchdog, built first, goes last and so spans their setup and removal.
RemoteProcessTest::RemoteProcessTest() : fWatchdog(90s, CurrentTestName())
{
}

bool RemoteProcessTest::StartReceiver()
{
    fReceiver.emplace(fDir);
    return fReceiver->Ready();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

}  // namespace remotetest
