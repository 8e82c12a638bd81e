// An X server of its own (Xvfb) on a free display number, for tests and
// benchmarks that need a real X display. Its files live in a private
// directory; it is stopped by its exact pid. One thread at a time.
#pragma once

#include "TestSupport.h"

#include <string>

namespace testsupport {

class XServer {
public:
    // screen is Xvfb's "WIDTHxHEIGHTxDEPTH". Waits up to 10 s for the
    // server to name its display.
    explicit XServer(const std::string& screen);

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return fDisplay; }
    // What the server wrote to its standard error.
    std::string Log() const;

private:
    TempDir fDir;
    ChildProcess fProcess;
    std::string fDisplay;
};

}  // namespace testsupport
