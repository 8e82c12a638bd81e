// Cuts a byte stream into newline-terminated lines, keeping a partial line
// until the rest arrives. A line longer than the limit is thrown away up to
// its newline, so a peer that never ends a line cannot make it grow.
// Owned by one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace remote {

class LineSplitter {
public:
    explicit LineSplitter(size_t maxLineLength);

    // Calls onLine for each complete line (without the newline).
    void Feed(std::string_view bytes, const std::function<void(std::string_view)>& onLine);
    // Forgets any partial line (the stream was cut).
    void Reset();

    size_t Pending() const { return fPartial.size(); }

private:
    size_t fMaxLineLength;
    std::string fPartial;
    bool fDiscarding = false;
};

}  // namespace remote
