// Only processes of the same user reach an application. The runtime
// directory keeps others out, and should it be opened up, the server still
// closes a connection whose peer runs as someone else. Run as root (as CI
// does), the foreign process is a forked child that drops to "nobody".
#include "PeerFixture.h"
#include "RawSocket.h"

#include "internal/RuntimeDir.h"

#include <Application.h>
#include <Message.h>
#include <Messenger.h>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr uid_t kNobody = 65534;

// Exit statuses that carry the child's finding to the parent. They differ from 0 and from the -1
// that RunAsNobody returns for a child that hung or was killed.
enum ForeignResult { kRefusedAtConnect = 10, kClosedUnanswered = 11, kAnswered = 12, kOther = 13 };

// In a forked child: only raw system calls, no allocation.
[[noreturn]] void TryAsNobody(const char* path, const std::string& frame)
{
    // The groups and the gid go first, because after setuid the process no longer has the
    // privilege to change them. An empty group list drops root's supplementary groups, which could
    // otherwise still open a path.
    if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setgid, kNobody) != 0
        || syscall(SYS_setuid, kNobody) != 0)
        _exit(kOther);
    int fd = rawsocket::Connect(path);
    // EACCES means that the file system refused the path before the server saw a connection. Any
    // other errno, such as for a missing socket, must not pass for that.
    if (fd < 0)
        _exit(errno == EACCES ? kRefusedAtConnect : kOther);
    // The server may already have closed its end. Without MSG_NOSIGNAL the resulting SIGPIPE would
    // kill the child and lose its result; a failed send itself is not an error here.
    send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    char buffer[256];
    pollfd entry { fd, POLLIN, 0 };
    // A closed connection wakes poll just as data does, so a timeout means the peer neither
    // answered nor closed within 5 s.
    if (poll(&entry, 1, 5000) <= 0)
        _exit(kOther);
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close; a negative value, such as a reset because the frame was never
    // read, counts as closed too.
    _exit(got > 0 ? kAnswered : kClosedUnanswered);
}

int RunAsNobody(const std::string& path, const std::string& frame)
{
    pid_t pid = fork();
    if (pid == 0)
        TryAsNobody(path.c_str(), frame);
    int status = 0;
    // 1000 rounds of 10 ms allow about 10 s, longer than the child's own 5 s poll. Once this loop
    // has reaped the child, the next waitpid fails with -1 rather than 0, so the kill is skipped
    // and status keeps its value.
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; i++)
        usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TitleRequestFrame()
{
    BMessage request(B_GET_PROPERTY);
    // Specifiers are added from the innermost outwards: this asks for entry 0 of the playlist.
    request.AddSpecifier("Entry", 0);
    request.AddSpecifier("Playlist");
    return rawsocket::Frame(request, 1, rawsocket::kWantsReply);
}

}  // namespace

class ForeignUser : public PeerFixture {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, so no peer is started for a user who could not switch ids
        // anyway.
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        PeerFixture::SetUp();
    }

    void ExpectOwnerStillServed()
    {
        // The owner's own check refuses a directory others may enter, so
        // close it again before asking.
        chmod(fRuntime.Path().c_str(), 0700);
        BMessage reply;
        // An answer here shows that turning the foreign process away did not stop the server from
        // serving its owner.
        EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    }
};

TEST_F(ForeignUser, IsKeptOutByTheDirectory)
{
    testsupport::Watchdog watchdog(30s, "foreign user, private directory");
    std::string path = rawsocket::SocketPath(fRuntime.Path(), kPeerSignature);
    EXPECT_EQ(RunAsNobody(path, TitleRequestFrame()), kRefusedAtConnect);
    ExpectOwnerStillServed();
}

TEST_F(ForeignUser, IsClosedOnAcceptWhenTheDirectoryIsOpen)
{
    testsupport::Watchdog watchdog(30s, "foreign user, open directory");
    std::string path = rawsocket::SocketPath(fRuntime.Path(), kPeerSignature);
    std::string parent = fRuntime.Path().substr(0, fRuntime.Path().rfind('/'));
    // Each barrier of the file system is lifted in turn: 0711 lets others pass through both
    // directories, and 0666 gives the write permission that connecting to a socket file needs.
    // What is left to refuse the child is the server's own check, hence the expected close instead
    // of a refusal at connect.
    ASSERT_EQ(chmod(parent.c_str(), 0711), 0);
    ASSERT_EQ(chmod(fRuntime.Path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(RunAsNobody(path, TitleRequestFrame()), kClosedUnanswered);
    ExpectOwnerStillServed();
    chmod(parent.c_str(), 0700);
}

TEST(RuntimeDirectory, OneOthersMayEnterIsRefusedByBothSides)
{
    testsupport::Watchdog watchdog(20s, "runtime directory checks");
    testsupport::TempDir scratch;
    struct Case {
        const char* what;
        mode_t mode;
        bool symlink;
    } cases[] = {
        { "group may enter", 0710, false },
        { "others may read", 0704, false },
        { "world open", 0777, false },
        { "a symlink to a private directory", 0700, true },
    };
    for (const Case& c : cases) {
        std::string real = scratch.File(std::string("real-") + c.what);
        std::string dir = c.symlink ? scratch.File(std::string("link-") + c.what) : real;
        ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
        // The umask applies to mkdir but not to chmod; with 022, a mkdir asking for 0777 would
        // yield only 0755.
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        // The target itself is 0700, so the link is the one thing that can cause the refusal.
        if (c.symlink) {
            ASSERT_EQ(symlink(real.c_str(), dir.c_str()), 0);
        }
        setenv("QUORVANT_RUNTIME_DIR", dir.c_str(), 1);
        status_t status = B_OK;
        {
            // The receiving side is tried in a scope of its own, so the application is gone before
            // the sender below is tested on the same directory.
            BApplication app("application/x-vnd.quorvant-test-dir", &status);
            EXPECT_EQ(status, B_PERMISSION_DENIED) << c.what;
        }
        BMessage reply;
        EXPECT_EQ(
            BMessenger("application/x-vnd.quorvant-test-dir").SendMessage(B_GET_PROPERTY, &reply),
            B_PERMISSION_DENIED)
            << c.what;
        unsetenv("QUORVANT_RUNTIME_DIR");
    }
}

TEST(RuntimeDirectory, UsesXdgWhenNoOwnDirectoryIsSet)
{
    testsupport::TempDir xdg;
    const char* old = getenv("XDG_RUNTIME_DIR");
    // Copied because the pointer from getenv need not stay valid once the variable is changed.
    std::string saved = old != nullptr ? old : "";
    unsetenv("QUORVANT_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", xdg.Path().c_str(), 1);
    {
        status_t status = B_ERROR;
        BApplication app("application/x-vnd.quorvant-test-xdg", &status);
        ASSERT_EQ(status, B_OK);
        struct stat info {};
        ASSERT_EQ(lstat((xdg.Path() + "/quorvant").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // The slash of the signature appears as an underscore in the socket's file name, which
        // keeps it a single path component.
        EXPECT_EQ(lstat((xdg.Path() + "/quorvant/application_x-vnd.quorvant-test-xdg.sock").c_str(),
                      &info),
            0);
    }
    if (old != nullptr)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// A sender remembers its last target; every change of the environment that
// names another directory must still be followed, whichever source it is.
TEST(RuntimeDirectory, SendersFollowEachChangeOfTheEnvironment)
{
    const char* oldOwn = getenv("QUORVANT_RUNTIME_DIR");
    const char* oldXdg = getenv("XDG_RUNTIME_DIR");
    const std::string savedOwn = oldOwn != nullptr ? oldOwn : "";
    const std::string savedXdg = oldXdg != nullptr ? oldXdg : "";
    const std::string fallback = "/tmp/quorvant-" + std::to_string(geteuid());
    struct Step {
        const char* own;  // nullptr: unset
        const char* xdg;
        std::string directory;
    } steps[] = {
        { "/run/a", nullptr, "/run/a" },
        { "/run/b", nullptr, "/run/b" },
        { nullptr, "/run/x", "/run/x/quorvant" },
        { nullptr, "/run/xy", "/run/xy/quorvant" },
        { nullptr, "/run/x/quorvant", "/run/x/quorvant/quorvant" },
        { "/run/x/quorvant/quorvant", "/run/z", "/run/x/quorvant/quorvant" },
        { "", "/run/z", "/run/z/quorvant" },
        { nullptr, nullptr, fallback },
        { nullptr, "", fallback },
        { "/run/a", nullptr, "/run/a" },
    };
    for (const Step& step : steps) {
        if (step.own != nullptr)
            setenv("QUORVANT_RUNTIME_DIR", step.own, 1);
        else
            unsetenv("QUORVANT_RUNTIME_DIR");
        if (step.xdg != nullptr)
            setenv("XDG_RUNTIME_DIR", step.xdg, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::string path;
        // Only the text of the path is compared, so the directories under /run need not exist.
        ASSERT_EQ(kit::SocketPathUnchecked("application/x-vnd.quorvant-test", &path), B_OK);
        EXPECT_EQ(path, step.directory + "/application_x-vnd.quorvant-test.sock")
            << (step.own ? step.own : "-") << " " << (step.xdg ? step.xdg : "-");
    }
    if (oldOwn != nullptr)
        setenv("QUORVANT_RUNTIME_DIR", savedOwn.c_str(), 1);
    else
        unsetenv("QUORVANT_RUNTIME_DIR");
    if (oldXdg != nullptr)
        setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
