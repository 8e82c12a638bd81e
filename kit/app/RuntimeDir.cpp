// Runtime directory and socket names. The directory check is what keeps
// other users out before a socket is even reached: a directory that is not
// ours, or that others may enter, is refused.
#include "internal/RuntimeDir.h"

#include <Messenger.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit {

namespace {

// Plain ASCII ranges, so the locale has no say. An underscore is not accepted, and SocketNameFor
// relies on that when it puts one in place of each slash.
bool IsSignatureChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
        || c == '-' || c == '+' || c == '/';
}

// Into a string the caller reuses: senders resolve their target on every send.
void ChooseDirectory(std::string& out)
{
    // An empty variable counts as unset. This order of choice is repeated in StillChosen and the
    // two must change together, or remembered paths would outlive a change of environment.
    const char* own = std::getenv("QUORVANT_RUNTIME_DIR");
    if (own != nullptr && own[0] != '\0') {
        out.assign(own);
        return;
    }
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] != '\0') {
        out.assign(xdg).append("/quorvant");
        return;
    }
    // The effective uid gives each user a separate name and is the same id that CheckDirectory
    // demands as owner.
    out.assign("/tmp/quorvant-").append(std::to_string(geteuid()));
}

// Whether the environment still names the directory of an earlier
// ChooseDirectory, without building the name again.
bool StillChosen(const std::string& directory)
{
    const char* own = std::getenv("QUORVANT_RUNTIME_DIR");
    if (own != nullptr && own[0] != '\0')
        return directory == own;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] != '\0') {
        constexpr std::string_view kOwn = "/quorvant";
        const size_t length = std::strlen(xdg);
        // The size is compared first, so both partial compares stay in range and cover the whole
        // string. With XDG_RUNTIME_DIR at /run/user/1000, 14 characters, only a directory of 14 +
        // 9 = 23 characters can match.
        return directory.size() == length + kOwn.size() && directory.compare(0, length, xdg) == 0
            && directory.compare(length, kOwn.size(), kOwn) == 0;
    }
    // Kept, like the sender's own strings, so that a send allocates nothing.
    thread_local std::string fallback;
    ChooseDirectory(fallback);
    return directory == fallback;
}

}  // namespace

status_t CheckDirectory(const std::string& path, std::string* problem)
{
    const auto refuse = [&](status_t status, const std::string& why) {
        if (problem != nullptr)
            *problem = "runtime directory " + path + ": " + why;
        return status;
    };
    struct stat info {};
    // lstat looks at a final symbolic link itself, so without a trailing slash a link is refused
    // below as not a directory, even when it points to one.
    if (lstat(path.c_str(), &info) != 0) {
        // Copied before the message is built, since allocating strings may change errno.
        const int error = errno;
        return refuse(error == ENOENT ? B_BAD_PORT_ID : B_PERMISSION_DENIED, std::strerror(error));
    }
    if (!S_ISDIR(info.st_mode))
        return refuse(B_PERMISSION_DENIED,
            std::string(std::strerror(ENOTDIR)) + " (remove it, or set QUORVANT_RUNTIME_DIR)");
    if (info.st_uid != geteuid())
        return refuse(B_PERMISSION_DENIED,
            "owned by uid " + std::to_string(info.st_uid) + ", not by this user (uid "
                + std::to_string(geteuid())
                + "); set QUORVANT_RUNTIME_DIR to a directory of yours");
    // Any permission bit for group or others is enough to refuse: 0750 & 077 leaves 050, while
    // 0700 leaves 0 and passes.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        return refuse(B_PERMISSION_DENIED,
            std::string("mode ") + mode + " lets other users in (chmod 700 " + path + ")");
    }
    return B_OK;
}

// Writes *name only on success. The result is a single path component, because no slash survives
// the loop.
status_t SocketNameFor(const char* signature, std::string* name)
{
    if (signature == nullptr)
        return B_BAD_VALUE;
    size_t length = std::strlen(signature);
    if (length == 0 || length > kMaxSignatureLength || signature[0] == '/')
        return B_BAD_VALUE;
    std::string result;
    // Five more for the ".sock" suffix.
    result.reserve(length + 5);
    for (size_t i = 0; i < length; i++) {
        if (!IsSignatureChar(signature[i]))
            return B_BAD_VALUE;
        // Two valid signatures never share a socket name: "a/b" becomes "a_b.sock", and "a_b"
        // itself is refused as a signature.
        result += signature[i] == '/' ? '_' : signature[i];
    }
    result += ".sock";
    *name = std::move(result);
    return B_OK;
}

status_t RuntimeDirectory(bool create, std::string* path, std::string* problem)
{
    std::string directory;
    ChooseDirectory(directory);
    // An existing entry is no error here; CheckDirectory judges it next, whoever made it. mkdir
    // makes the last component only, so a missing parent ends as ENOENT and B_BAD_PORT_ID.
    if (create && mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        if (problem != nullptr)
            *problem = "cannot make runtime directory " + directory + ": " + std::strerror(error);
        return error == ENOENT ? B_BAD_PORT_ID : B_PERMISSION_DENIED;
    }
    status_t status = CheckDirectory(directory, problem);
    if (status == B_OK)
        *path = std::move(directory);
    return status;
}

std::string RuntimeDirectoryProblem()
{
    std::string path, problem;
    // Passes false for create, so asking about the problem never makes the directory.
    return RuntimeDirectory(false, &path, &problem) == B_OK ? std::string() : problem;
}

status_t SocketPathUnchecked(const char* signature, std::string* path)
{
    // Senders ask for the same target over and over: remember the last
    // answer of this thread, for as long as the environment agrees.
    thread_local std::string lastSignature, lastDirectory, lastPath;
    // A non-empty lastPath marks a filled entry. The signature needs no new validation on a hit,
    // since only accepted ones are stored.
    if (signature != nullptr && !lastPath.empty() && lastSignature == signature
        && StillChosen(lastDirectory)) {
        *path = lastPath;
        return B_OK;
    }
    std::string name;
    status_t status = SocketNameFor(signature, &name);
    if (status != B_OK)
        return status;
    std::string directory;
    ChooseDirectory(directory);
    std::string full = directory + "/" + name;
    // Equality is refused too, to leave room for the terminating null: with the 108 bytes Linux
    // gives sun_path, the longest path is 107 characters.
    if (full.size() >= sizeof(sockaddr_un::sun_path))
        return B_BAD_VALUE;
    // Reached only after every check has passed, so a failed lookup leaves the previous entry
    // usable.
    lastSignature = signature;
    lastDirectory = directory;
    lastPath = full;
    *path = std::move(full);
    return B_OK;
}

// Unlike SocketPathUnchecked, this examines the directory on every call and can explain a failure
// through problem, which may be null.
status_t SocketPathFor(const char* signature, bool create, std::string* path, std::string* problem)
{
    std::string name;
    // The signature is checked before the directory is touched, so an invalid one creates nothing
    // on disk.
    status_t status = SocketNameFor(signature, &name);
    if (status != B_OK) {
        if (problem != nullptr)
            *problem = std::string("application signature '")
                + (signature != nullptr ? signature : "") + "' is not valid";
        return status;
    }
    std::string directory;
    status = RuntimeDirectory(create, &directory, problem);
    if (status != B_OK)
        return status;
    std::string full = directory + "/" + name;
    if (full.size() >= sizeof(sockaddr_un::sun_path)) {
        if (problem != nullptr)
            *problem = "socket path " + full + ": " + std::strerror(ENAMETOOLONG)
                + " (set QUORVANT_RUNTIME_DIR to a shorter directory)";
        return B_BAD_VALUE;
    }
    *path = std::move(full);
    return B_OK;
}

}  // namespace kit
