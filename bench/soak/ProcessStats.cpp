/*
 * Reads a process's memory and CPU time from text under /proc; in SampleProcess a file that can't
 * be opened reads as empty text, which ends in an empty result or, for smaps_rollup, a zero share.
 */
#include "ProcessStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace soak {

namespace {

std::string ReadProc(pid_t pid, const char* name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<ProcessSample> SampleProcess(pid_t pid)
{
    const std::string status = ReadProc(pid, "status");
    const std::string stat = ReadProc(pid, "stat");
    const size_t rss = status.find("VmRSS:");
    // The command name in stat may hold spaces; fields count from after ')'.
    const size_t nameEnd = stat.rfind(')');
    // A zombie has no VmRSS line, so it usually ends here already.
    if (rss == std::string::npos || nameEnd == std::string::npos)
        return std::nullopt;

    ProcessSample sample;
    sample.residentKiB = std::stoll(status.substr(rss + 6));
    const std::string rollup = ReadProc(pid, "smaps_rollup");
    // The leading newline keeps the search from matching inside SwapPss.
    const size_t pss = rollup.find("\nPss:");
    if (pss != std::string::npos)
        sample.proportionalKiB = std::stoll(rollup.substr(pss + 5));
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field, state;
    unsigned long long user = 0, system = 0;
    // After the name: state (3), ..., utime (14), stime (15).
    for (int index = 3; index <= 15 && fields >> field; index++) {
        if (index == 3)
            state = field;
        else if (index == 14)
            user = std::stoull(field);
        else if (index == 15)
            system = std::stoull(field);
    }
    if (state.empty() || state == "Z")
        return std::nullopt;
    // At 100 ticks per second, 200 user and 50 system ticks give 2.5.
    sample.cpuSeconds = double(user + system) / double(sysconf(_SC_CLK_TCK));
    return sample;
}

// A thread that exits takes its time out of the sum, so a later call can return less.
std::optional<double> ThreadCpuSeconds(pid_t pid)
{
    std::error_code error;
    double seconds = 0;
    bool any = false;
    // With error passed, a task directory that can't be opened gives no iterations instead of an
    // exception.
    for (const auto& task :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long nanoseconds = 0;
        // Only the first number, the time spent running, is read; a thread gone since the listing
        // is skipped.
        if (in >> nanoseconds) {
            seconds += double(nanoseconds) / 1e9;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    return seconds;
}

}  // namespace soak
