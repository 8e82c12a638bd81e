// The timed pieces of the rebuild benchmark. Each returns the median of
// several runs in microseconds; the caller prints them against each other.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace playerbench {

inline constexpr const char* kEchoSignature = "application/x-vnd.quorvant-bench-echo";

// Count, then one title request per entry, through a fresh BMessenger to
// signature, as the front end rebuilds its playlist. Fails (returns -1)
// when a reply lacks its field or the count is not `expected`.
double MedianRebuild(const char* signature, int32 expected, int runs);

// Synchronous requests to signature, each answered with an empty reply:
// the median of single ones, and the mean over the whole series (which,
// like a rebuild's total, includes the slow ones).
struct RoundTrip {
    double median = -1;
    double mean = -1;
};
RoundTrip MeasureRoundTrip(const char* signature, int requests);

// `mpc playlist` against socket, start to exit.
double MedianMpcPlaylist(const std::string& socket, int runs);

// One `playlistinfo POS` per entry straight to MPD through libmpdclient.
double MedianDirectMpd(const std::string& socket, int32 entries, int runs);

// The endpoint's own work for one title request, in-process: unflatten the
// request, resolve it against an in-memory player, flatten the reply, all
// into messages and buffers kept between requests as the server keeps them.
double EndpointWorkPerRequest(int32 entries, int requests);

// Answers every message with an empty reply until killed (the --echo mode).
int RunEchoServer();

}  // namespace playerbench
