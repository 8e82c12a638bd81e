/*
 * Makes small FLAC files with chosen tags for the tests. The constructor runs flac once on silence
 * and keeps two pieces of the result, the STREAMINFO block and the audio frames. Write puts them
 * around a new comment block without encoding again. It does not look at fProblem, so a caller has
 * to check for a problem first.
 */
#include "FlacWriter.h"

#include "TestSupport.h"

#include <chrono>
#include <fstream>

namespace playertest {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kFrameBytes = 4;  // 16-bit stereo
constexpr unsigned char kLastBlock = 0x80;
constexpr unsigned char kStreamInfo = 0;
constexpr unsigned char kVorbisComment = 4;

// Lowest byte first, as Vorbis comments want it: 300 becomes 2C 01 00 00.
void AppendLittle32(std::string* out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(char((value >> shift) & 0xFF));
}

// The top bit of the first byte marks the last block. The length follows in three bytes, highest
// first, so it must stay below 2^24: 34 becomes 00 00 22.
std::string BlockHeader(unsigned char type, size_t length, bool last)
{
    std::string header;
    header.push_back(char(type | (last ? kLastBlock : 0)));
    header.push_back(char((length >> 16) & 0xFF));
    header.push_back(char((length >> 8) & 0xFF));
    header.push_back(char(length & 0xFF));
    return header;
}

// Marked as the last block because Write puts the audio right behind it.
std::string VorbisComment(const Tags& tags)
{
    const std::string vendor = "quorvant tests";
    std::string body;
    AppendLittle32(&body, uint32_t(vendor.size()));
    body += vendor;
    AppendLittle32(&body, uint32_t(tags.size()));
    for (const auto& [name, value] : tags) {
        const std::string comment = name + "=" + value;
        AppendLittle32(&body, uint32_t(comment.size()));
        body += comment;
    }
    return BlockHeader(kVorbisComment, body.size(), true) + body;
}

}  // namespace

FlacWriter::FlacWriter(const std::string& workDir, double seconds)
{
    const std::string raw = workDir + "/silence.raw";
    const std::string encoded = workDir + "/silence.flac";
    // Rounded down to whole samples before the bytes are counted: 0.5 s is 22050 samples, or 88200
    // bytes.
    testsupport::WriteFile(raw, std::string(size_t(seconds * kSampleRate) * kFrameBytes, '\0'));
    testsupport::ChildProcess flac({ "flac", "-s", "-f", "--force-raw-format", "--endian=little",
        "--sign=signed", "--channels=2", "--bps=16", "--sample-rate=44100", "-o", encoded, raw });
    const auto status = flac.Wait(std::chrono::seconds(30));
    if (!status || testsupport::ChildProcess::ExitCode(*status) != 0) {
        fProblem = "flac could not encode the template";
        return;
    }
    const std::string file = testsupport::ReadFile(encoded);
    if (file.size() < 8 || file.compare(0, 4, "fLaC") != 0) {
        fProblem = "flac wrote no FLAC stream";
        return;
    }
    // Keep STREAMINFO, drop every other metadata block, keep the frames.
    size_t at = 4;
    bool last = false;
    while (!last && at + 4 <= file.size()) {
        const auto type = static_cast<unsigned char>(file[at]);
        const size_t length = (size_t(static_cast<unsigned char>(file[at + 1])) << 16)
            | (size_t(static_cast<unsigned char>(file[at + 2])) << 8)
            | size_t(static_cast<unsigned char>(file[at + 3]));
        last = (type & kLastBlock) != 0;
        // The header is built anew with the last flag off, since a comment block will follow.
        if ((type & 0x7F) == kStreamInfo)
            fStreamInfo = BlockHeader(kStreamInfo, length, false) + file.substr(at + 4, length);
        at += 4 + length;
    }
    // Reaching the end of the file here means a block was cut short or no frames follow.
    if (!last || fStreamInfo.empty() || at >= file.size()) {
        fProblem = "unexpected FLAC layout from flac";
        return;
    }
    fAudio = file.substr(at);
}

bool FlacWriter::Write(const std::string& path, const Tags& tags) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "fLaC" << fStreamInfo << VorbisComment(tags) << fAudio;
    // Flushing first brings out write errors; a file that could not be opened gives false too.
    return bool(out.flush());
}

}  // namespace playertest
