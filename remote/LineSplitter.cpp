/*
 * Appends each piece up to a newline to the partial line and emits it when the newline comes; both
 * the partial line and the discarding state carry over between calls.
 */
#include "LineSplitter.h"

namespace remote {

LineSplitter::LineSplitter(size_t maxLineLength) : fMaxLineLength(maxLineLength)
{
}

void LineSplitter::Feed(std::string_view bytes, const std::function<void(std::string_view)>& onLine)
{
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        if (!fDiscarding) {
            // A line of exactly fMaxLineLength bytes is kept; one byte more drops it whole.
            if (fPartial.size() + piece.size() > fMaxLineLength) {
                fPartial.clear();
                fDiscarding = true;
            } else {
                fPartial.append(piece);
            }
        }
        if (newline == std::string_view::npos)
            return;
        if (!fDiscarding)
            onLine(fPartial);
        fPartial.clear();
        fDiscarding = false;
        bytes.remove_prefix(newline + 1);
    }
}

void LineSplitter::Reset()
{
    fPartial.clear();
    fDiscarding = false;
}

}  // namespace remote
