// Small silent FLAC files with chosen tags, for a test MPD to index. The
// audio is encoded once by the `flac` tool (44.1 kHz stereo: MPD was seen
// to stall around song changes with low-rate files); each file is then a
// copy of that audio with its own Vorbis comment block, so thousands of
// files cost no extra process each.
//
// One thread at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace playertest {

using Tags = std::vector<std::pair<std::string, std::string>>;

class FlacWriter {
public:
    // Encodes `seconds` of silence in workDir; Ok() says whether it worked.
    FlacWriter(const std::string& workDir, double seconds);

    bool Ok() const { return !fAudio.empty(); }
    const std::string& Problem() const { return fProblem; }
    // Writes path (its folder must exist); false on an I/O error.
    bool Write(const std::string& path, const Tags& tags) const;

private:
    std::string fStreamInfo;  // the STREAMINFO block, header included
    std::string fAudio;       // every byte after the metadata
    std::string fProblem;
};

}  // namespace playertest
