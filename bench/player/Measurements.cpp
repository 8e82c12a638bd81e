/*
 * Times playlist reads through several routes: kit messages to a running program, a spawned mpc,
 * libmpdclient, and the request handler called in-process. The messaging routes share
 * EntryRequest, so the echo server, the player and the in-process handler receive the same kind of
 * message. The functions that repeat whole runs collect one sample per run and give up on the
 * first failure, so a median never rests on a partial series. Times come from system_time in
 * microseconds, and -1 stands for no result.
 */
#include "Measurements.h"

#include "Stats.h"

#include "DemoPlayer.h"
#include "RequestTable.h"

#include <QuorvantProtocol.h>

#include <Application.h>
#include <Message.h>
#include <Messenger.h>

#include <mpd/client.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace playerbench {

using namespace quorvant;

namespace {

// -1 marks a measurement that did not come about.
double Median(std::vector<double> samples)
{
    return samples.empty() ? -1 : Summarize(std::move(samples)).median;
}

// Specifiers go on innermost first and are resolved from the last one added, so this asks for
// entry `index` of the playlist. Swapping the two calls would ask for a playlist inside an entry.
BMessage EntryRequest(int32 index)
{
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier(kPropertyEntry, index);
    request.AddSpecifier(kPropertyPlaylist);
    return request;
}

// One rebuild; false when an answer is missing.
bool Rebuild(const char* signature, int32 expected)
{
    // Built inside the timed span, so finding the target by signature counts in every run.
    BMessenger player(signature);
    BMessage count(B_COUNT_PROPERTIES);
    count.AddSpecifier(kPropertyEntry);
    count.AddSpecifier(kPropertyPlaylist);
    BMessage reply;
    int32 entries = -1;
    // The count must match before any title is asked for, otherwise a shorter or longer playlist
    // would give a time that can't be compared.
    if (player.SendMessage(&count, &reply) != B_OK
        || reply.FindInt32(kFieldResult, &entries) != B_OK || entries != expected)
        return false;
    for (int32 i = 0; i < entries; i++) {
        BMessage request = EntryRequest(i);
        BMessage answer;
        const char* title = nullptr;
        if (player.SendMessage(&request, &answer) != B_OK
            || answer.FindString(kFieldTitle, &title) != B_OK)
            return false;
    }
    return true;
}

// Replies without looking at the specifiers, so a round trip to it costs messaging and no property
// lookup. Any index is therefore acceptable in a request sent here.
class EchoServer final : public BApplication {
public:
    EchoServer() : BApplication(kEchoSignature) {}
    void MessageReceived(BMessage* message) override
    {
        BMessage reply(B_REPLY);
        message->SendReply(&reply);
    }
};

}  // namespace

double MedianRebuild(const char* signature, int32 expected, int runs)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; run++) {
        const bigtime_t start = system_time();
        if (!Rebuild(signature, expected))
            return -1;
        samples.push_back(double(system_time() - start));
    }
    return Median(samples);
}

RoundTrip MeasureRoundTrip(const char* signature, int requests)
{
    // One messenger serves the whole series, unlike Rebuild, so the lookup by signature stays out
    // of both figures.
    BMessenger target(signature);
    std::vector<double> samples;
    samples.reserve(size_t(requests));
    const bigtime_t first = system_time();
    for (int i = 0; i < requests; i++) {
        BMessage request = EntryRequest(i);
        BMessage reply;
        // The clock for a single sample starts after the request is built. The mean is taken from
        // `first` instead, so it also carries building the messages and storing the samples.
        const bigtime_t start = system_time();
        if (target.SendMessage(&request, &reply) != B_OK)
            return {};
        samples.push_back(double(system_time() - start));
    }
    const double mean = double(system_time() - first) / requests;
    return { Median(std::move(samples)), mean };
}

double MedianMpcPlaylist(const std::string& socket, int runs)
{
    const std::string host = "MPD_HOST=" + socket;
    // This replaces the inherited environment, so mpc sees these two variables alone. envp points
    // into these strings, so the vector must not change or go away while children are being
    // spawned.
    std::vector<std::string> environment = { host, "PATH=/usr/local/bin:/usr/bin:/bin" };
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char mpc[] = "mpc", playlist[] = "playlist";
    char* argv[] = { mpc, playlist, nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 goes to /dev/null so that printing to a terminal or pipe doesn't enter the
    // time. Standard error stays inherited and errors remain visible.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<double> samples;
    for (int run = 0; run < runs; run++) {
        const bigtime_t start = system_time();
        pid_t pid = -1;
        if (posix_spawnp(&pid, "mpc", &actions, nullptr, argv, envp.data()) != 0)
            break;
        int status = 0;
        waitpid(pid, &status, 0);  // exactly the child just started
        // A run that was killed or exited non-zero ends the series. With 15 runs wanted and 14
        // stored, the size check below yields -1.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            break;
        samples.push_back(double(system_time() - start));
    }
    posix_spawn_file_actions_destroy(&actions);
    return samples.size() == size_t(runs) ? Median(samples) : -1;
}

double MedianDirectMpd(const std::string& socket, int32 entries, int runs)
{
    mpd_connection* c = mpd_connection_new(socket.c_str(), 0, 5000);
    // A failed connection usually still comes back as an object holding the error, which has to be
    // freed. Null means there was no object at all.
    if (c == nullptr || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
        if (c != nullptr)
            mpd_connection_free(c);
        return -1;
    }
    std::vector<double> samples;
    for (int run = 0; run < runs; run++) {
        const bigtime_t start = system_time();
        // Asked anew in each run and inside the timed span, as the counterpart of the count
        // request in Rebuild.
        mpd_status* status = mpd_run_status(c);
        if (status == nullptr)
            break;
        const unsigned length = mpd_status_get_queue_length(status);
        mpd_status_free(status);
        unsigned read = 0;
        for (unsigned i = 0; i < length; i++) {
            mpd_song* song = mpd_run_get_queue_song_pos(c, i);
            if (song == nullptr)
                break;
            // Looked up to match the title read in Rebuild. The pointer belongs to the song and is
            // dead once that is freed.
            [[maybe_unused]] const char* title = mpd_song_get_tag(song, MPD_TAG_TITLE, 0);
            mpd_song_free(song);
            read++;
        }
        // Catches both a song that could not be fetched and a queue of another length than
        // expected.
        if (read != unsigned(entries))
            break;
        samples.push_back(double(system_time() - start));
    }
    mpd_connection_free(c);
    return samples.size() == size_t(runs) ? Median(samples) : -1;
}

double EndpointWorkPerRequest(int32 entries, int requests)
{
    std::vector<std::string> titles;
    for (int32 i = 0; i < entries; i++)
        titles.push_back("Benchmark title number " + std::to_string(i));
    player::DemoPlayer backend(std::move(titles), 0);
    std::vector<std::string> flattened;
    // Spreads 64 prepared requests over the list so that lookups don't run in sequence: with 10000
    // entries the indices begin 0, 7919, 5838, 3757. entries must be above zero for the remainder.
    // Flattening them here keeps the sender's work out of the timed loop.
    for (int32 i = 0; i < 64; i++)
        flattened.push_back(EntryRequest((i * 7919) % entries).Flatten());

    // Kept from request to request, as the kit's server and the player keep them.
    BMessage request;
    BMessage reply;
    player::RequestScratch scratch;
    std::string out;
    size_t bytes = 0;
    const bigtime_t start = system_time();
    for (int i = 0; i < requests; i++) {
        const std::string& wire = flattened[size_t(i) % flattened.size()];
        if (request.Unflatten(wire.data(), ssize_t(wire.size())) != B_OK)
            return -1;
        player::AnswerRequest(request, backend, &reply, &scratch);
        // A negative size is an error code and would become a huge length as size_t, so it is
        // clamped to zero first. Resizing one string lets later replies reuse its storage.
        out.resize(size_t(std::max(reply.FlattenedSize(), ssize_t(0))));
        if (reply.Flatten(out.data(), ssize_t(out.size())) != B_OK)
            return -1;
        bytes += out.size();
    }
    const bigtime_t elapsed = system_time() - start;
    // The byte total makes the result depend on the replies produced; with none, there is nothing
    // to report.
    return bytes > 0 ? double(elapsed) / requests : -1;
}

int RunEchoServer()
{
    EchoServer server;
    server.Run();
    return 0;
}

}  // namespace playerbench
