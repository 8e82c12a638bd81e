/*
 * Starts Xvfb with its output sent to files in a private directory, then polls one of them for the
 * display number. Destroying the object stops the server before its directory is removed, by
 * member order.
 */
#include "XServer.h"

using namespace std::chrono_literals;

namespace testsupport {

XServer::XServer(const std::string& screen)
{
    SpawnOptions options;
    options.stdoutPath = fDir.File("displayfd");
    options.stderrPath = fDir.File("xvfb.log");
    fProcess = ChildProcess(
        { "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset" },
        options);
    // -displayfd writes the number it chose and a newline once it listens.
    WaitUntil(
        [&] {
            const std::string number = ReadFile(fDir.File("displayfd"));
            // Without the newline the number may be half written, such as "1" of "12". The
            // complete text "12\n" becomes ":12".
            if (number.empty() || number.back() != '\n')
                return false;
            fDisplay = std::string(":").append(number, 0, number.size() - 1);
            return true;
        },
        10s);
}

std::string XServer::Log() const
{
    return ReadFile(fDir.File("xvfb.log"));
}

}  // namespace testsupport
