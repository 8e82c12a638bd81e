/*
 * Reads process state from /proc as text and adjusts or releases this process's own descriptors.
 * Failures come back as -1 or false, never as an exception for a missing process.
 */
#include "ProcessProbes.h"

#include "TestSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace testsupport {

long ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    // Reached when the file cannot be opened, and for a zombie, whose status has no VmRSS line.
    return -1;
}

bool AllThreadsAsleep(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return false;
    bool asleep = true;
    int seen = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string stat = ReadFile(tasks + "/" + entry->d_name + "/stat");
        // The state follows the command name, which may itself hold ')'.
        const size_t close = stat.rfind(')');
        // For "7 (a) b) S 1" the last ')' is followed by a space, then S. A thread that exited
        // since the listing reads as empty text and counts as not asleep.
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S')
            asleep = false;
        seen++;
    }
    closedir(dir);
    return asleep && seen > 0;
}

bool RaiseDescriptorLimit(rlim_t wanted)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    // A soft limit already high enough is left alone, so this never lowers it.
    if (limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

HeldDescriptors::~HeldDescriptors()
{
    for (int fd : fds)
        close(fd);
}

}  // namespace testsupport
