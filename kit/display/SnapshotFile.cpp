#include "SnapshotFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kit::display {

namespace {

// A few names, so a stale file left by an earlier process of the same pid
// does not stop every snapshot, and a finite set a test can cover.
constexpr int kTemporaryNames = 4;

cairo_status_t WriteAll(void* closure, const unsigned char* data, unsigned int length)
{
    const int fd = *static_cast<const int*>(closure);
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return CAIRO_STATUS_WRITE_ERROR;
        data += written;
        length -= unsigned(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

// A new file at one of the names, or -1 with errno and *name left empty.
int CreateTemporary(const std::string& target, std::string* name)
{
    for (const std::string& candidate : SnapshotTemporaryNames(target)) {
        const int fd
            = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST && errno != ELOOP)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::vector<std::string> SnapshotTemporaryNames(const std::string& target)
{
    std::vector<std::string> names;
    const std::string stem = target + ".tmp-" + std::to_string(getpid()) + "-";
    for (int i = 0; i < kTemporaryNames; ++i)
        names.push_back(stem + std::to_string(i));
    return names;
}

bool WriteSnapshotFile(cairo_surface_t* image, const std::string& target, std::string* error)
{
    std::string temporary;
    int fd = CreateTemporary(target, &temporary);
    if (fd < 0) {
        *error = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    cairo_status_t status = cairo_surface_write_to_png_stream(image, WriteAll, &fd);
    const int closed = close(fd);
    if (status == CAIRO_STATUS_SUCCESS && closed != 0)
        status = CAIRO_STATUS_WRITE_ERROR;
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = cairo_status_to_string(status);
    } else if (rename(temporary.c_str(), target.c_str()) != 0) {
        *error = std::strerror(errno);
    } else {
        return true;
    }
    unlink(temporary.c_str());
    return false;
}

}  // namespace kit::display
