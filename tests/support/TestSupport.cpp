/*
 * Gives tests scoped resources that undo themselves: directories, environment variables, child
 * processes and a time limit. A child is spawned with a merged environment and redirected streams,
 * then entered in a process-wide list until it is reaped. The watchdog's thread shares that list,
 * which is why it has its own lock, and kills what is on it before ending the binary. Polling with
 * a deadline underlies the timed waits on children.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvant-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    fPath = buffer.data();
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : fName(name)
{
    // The old value is copied because setenv may invalidate the pointer. An unset variable leaves
    // fOld empty, which differs from one set to an empty string.
    if (const char* old = getenv(name))
        fOld = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (fOld)
        setenv(fName.c_str(), fOld->c_str(), 1);
    else
        unsetenv(fName.c_str());
}

namespace {

// Returns its argument so the directory can be made inside a member initializer, before the
// variable pointing at it is set.
std::string MadePrivate(const std::string& path)
{
    mkdir(path.c_str(), 0700);
    return path;
}

}  // namespace

// This relies on the declaration order fDir, fPath, fVariable: each initializer uses the member
// before it. Destruction runs backwards, so the variable is restored before the directory is
// removed.
ScopedRuntimeDir::ScopedRuntimeDir()
    : fPath(MadePrivate(fDir.File("run"))), fVariable("QUORVANT_RUNTIME_DIR", fPath.c_str())
{
}

ScopedRuntimeDir::~ScopedRuntimeDir() = default;

namespace {

// The children still running, so a firing watchdog can stop exactly them
// before it ends the test binary (its _exit skips every destructor).
struct LiveChildren {
    std::mutex lock;
    std::vector<pid_t> pids;

    void Add(pid_t pid)
    {
        std::lock_guard guard(lock);
        pids.push_back(pid);
    }
    void Remove(pid_t pid)
    {
        std::lock_guard guard(lock);
        std::erase(pids, pid);
    }
    void KillAll()
    {
        std::lock_guard guard(lock);
        for (pid_t pid : pids)
            kill(pid, SIGKILL);
    }
};

LiveChildren& Children()
{
    static LiveChildren children;
    return children;
}

// Removals are applied before additions, so a name in both unsetEnv and env ends up set. The map
// leaves one entry per name.
std::vector<std::string> BuildEnvironment(const SpawnOptions& options)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // Splits at the first '=', so "A=b=c" gives A the value "b=c".
        auto eq = text.find('=');
        if (eq != std::string::npos)
            merged[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& name : options.unsetEnv)
        merged.erase(name);
    for (const auto& [name, value] : options.env)
        merged[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : merged)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers borrow from strings, which must stay alive and unchanged until the spawn call
// returns. The final null ends the list, as argv and envp require.
std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

void AddRedirect(posix_spawn_file_actions_t* actions, int fd, const std::string& path, int flags)
{
    posix_spawn_file_actions_addopen(actions, fd, path.c_str(), flags, 0644);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    if (argv.empty())
        throw std::invalid_argument("ChildProcess needs a program");
    std::vector<std::string> args = argv;
    std::vector<std::string> env = BuildEnvironment(options);
    auto argp = PointersTo(args);
    auto envp = PointersTo(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    AddRedirect(&actions, 0, options.stdinPath.empty() ? "/dev/null" : options.stdinPath, O_RDONLY);
    // O_APPEND lets standard output and error share one path without overwriting each other; text
    // already in the file is kept.
    if (!options.stdoutPath.empty())
        AddRedirect(&actions, 1, options.stdoutPath, O_WRONLY | O_CREAT | O_APPEND);
    if (!options.stderrPath.empty())
        AddRedirect(&actions, 2, options.stderrPath, O_WRONLY | O_CREAT | O_APPEND);

    // The child starts with every signal unblocked whatever the test blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Ignored signals stay ignored across exec, so these are reset to let the child be stopped by
    // them even if the test ignores them.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // posix_spawnp returns the error number itself instead of setting errno, hence strerror(error)
    // below.
    int error
        = posix_spawnp(&fPid, args[0].c_str(), &actions, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        fPid = -1;
        throw std::runtime_error("cannot start " + args[0] + ": " + strerror(error));
    }
    Children().Add(fPid);
}

ChildProcess::~ChildProcess()
{
    if (fPid > 0 && !fStatus)
        Stop(SIGKILL, std::chrono::milliseconds(2000));
}

// The moved-from object gets pid -1, so its destructor cannot kill the child. The list of live
// children goes by pid and needs no change.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : fPid(other.fPid), fStatus(other.fStatus)
{
    other.fPid = -1;
    other.fStatus.reset();
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // A child this object still owns is killed and reaped first, or its pid would be lost.
        if (fPid > 0 && !fStatus)
            Stop(SIGKILL, std::chrono::milliseconds(2000));
        fPid = other.fPid;
        fStatus = other.fStatus;
        other.fPid = -1;
        other.fStatus.reset();
    }
    return *this;
}

bool ChildProcess::Running()
{
    if (fPid <= 0 || fStatus)
        return false;
    int status = 0;
    // WNOHANG returns 0 while the child runs and its pid once it has been reaped. On an error the
    // result is false with fStatus still empty.
    pid_t result = waitpid(fPid, &status, WNOHANG);
    if (result == fPid) {
        fStatus = status;
        Children().Remove(fPid);
        return false;
    }
    return result == 0;
}

void ChildProcess::Signal(int signal) const
{
    // Once the child is reaped the system may give its pid to another process, so nothing is sent
    // after that.
    if (fPid > 0 && !fStatus)
        kill(fPid, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    if (fStatus || fPid <= 0)
        return fStatus;
    // Running does the reaping and fills fStatus, so a timeout shows as an empty result.
    WaitUntil([this] { return !Running(); }, timeout, std::chrono::milliseconds(2));
    return fStatus;
}

// The result is a raw wait status for ExitCode to decode, or -1 when there is no child or no
// status could be had. A child already reaped gets no signal and its stored status is returned.
int ChildProcess::Stop(int signal, std::chrono::milliseconds grace)
{
    if (fPid <= 0)
        return -1;
    if (!fStatus) {
        Signal(signal);
        if (!Wait(grace)) {
            Signal(SIGKILL);
            int status = 0;
            // SIGKILL cannot be caught or ignored, so this wait has no time limit.
            if (waitpid(fPid, &status, 0) == fPid) {
                fStatus = status;
                Children().Remove(fPid);
            }
        }
    }
    return fStatus.value_or(-1);
}

// A child that called exit(3) gives 3 and one killed by SIGKILL gives -9; -1000 lies outside both
// ranges.
int ChildProcess::ExitCode(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return -WTERMSIG(waitStatus);
    return -1000;
}

struct Watchdog::State {
    std::mutex lock;
    std::condition_variable disarmed;
    bool done = false;
    std::thread thread;
};

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string what)
    : fState(std::make_unique<State>())
{
    // The thread uses a plain pointer to the state, which stays valid because the destructor joins
    // the thread before the state is freed.
    State* state = fState.get();
    state->thread = std::thread([state, limit, what = std::move(what)] {
        std::unique_lock guard(state->lock);
        // Checking done under the lock handles spurious wakeups and a disarm that comes before the
        // thread starts waiting.
        if (!state->disarmed.wait_for(guard, limit, [state] { return state->done; })) {
            fprintf(stderr, "watchdog: '%s' still waiting after %lld ms; aborting\n", what.c_str(),
                static_cast<long long>(limit.count()));
            fflush(stderr);
            Children().KillAll();
            _exit(124);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        // Setting done under the lock keeps the notification from slipping between the thread's
        // check and its sleep.
        std::lock_guard guard(fState->lock);
        fState->done = true;
    }
    fState->disarmed.notify_all();
    fState->thread.join();
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
    std::chrono::milliseconds step)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the deadline, so a zero timeout still tests it once and
        // the last sleep is followed by one more test. The call can overrun by about a step plus
        // the time the condition takes.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

std::string BinaryPath(const std::string& name)
{
    return std::string(QUORVANT_BINARY_DIR) + "/" + name;
}

bool HaveTool(const std::string& name)
{
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    // Daemons often live in sbin, which a plain user's PATH may lack.
    for (const char* dir2 : { "/usr/sbin", "/sbin" }) {
        if (access((std::string(dir2) + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so pollers can
// call this before the file exists.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace testsupport
