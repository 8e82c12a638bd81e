// One connection's worth of mirroring: which player is mirrored, the calls
// in flight to it and its signals, fed into an MprisModel whose rows are
// published to the mirror. Everything happens in reply and signal handlers
// run from sd_bus_process, so nothing here ever blocks on the player.
//
// MPRIS thread only.
#pragma once

#include "MpdCommand.h"
#include "MprisBus.h"
#include "MprisCalls.h"
#include "MprisMirror.h"
#include "MprisModel.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace player {

struct MprisTiming {
    uint64_t callTimeoutUs = kBusCallTimeoutUs;
    size_t sliceIds = 500;           // ids per GetTracksMetadata
    size_t readsInFlight = 3;        // GetTracksMetadata calls at once
    bigtime_t retryAfter = 1000000;  // after a read timed out, or the bus went away
};

class MprisLink {
public:
    using Sink = std::function<void(const std::string& line)>;

    // name: the full bus name wanted, or empty for any player.
    MprisLink(sd_bus* bus, std::string name, MprisMirror& mirror, const MprisTiming& timing,
        const Sink& report);
    ~MprisLink();
    MprisLink(const MprisLink&) = delete;
    MprisLink& operator=(const MprisLink&) = delete;

    // Watches the bus for players and looks for one. B_OK, or the bus broke.
    status_t Start();
    void Execute(PendingCommand pending);
    // After every round of sd_bus_process: more reads, a new mirror.
    void Settle(bigtime_t now);
    // When Settle wants to run next without bus traffic, or B_INFINITE_TIMEOUT.
    bigtime_t NextWake() const;

private:
    class CommandOutcome;

    void Select();
    void Choose(std::vector<std::string> names);
    void Attach(const std::string& name, const std::string& why);
    void Detach();
    void Away();
    void Introspect();
    void ReadPlayer();
    void ReadTracks();
    void ReadSlice(std::vector<std::string> ids);
    void Follow(const MprisModel::Wants& wants);
    void Recheck(bigtime_t now);
    bool Loading() const;
    void OnSignal(sd_bus_message* message);
    void OnNameOwnerChanged(const MprisValue& arguments);
    bool Matches(const std::string& name) const;

    static int SignalThunk(sd_bus_message* message, void* userdata, sd_bus_error*);
    static int NameOwnerThunk(sd_bus_message* message, void* userdata, sd_bus_error*);

    sd_bus* const fBus;
    const std::string fWanted;
    MprisMirror& fMirror;
    const MprisTiming fTiming;
    const Sink& fReport;
    MprisCalls fCalls;  // cancelled whenever the player changes
    sd_bus_slot* fOwnerWatch = nullptr;
    sd_bus_slot* fPlayerWatch = nullptr;

    std::string fName;    // the mirrored player's bus name, or empty
    std::string fOwner;   // its unique name
    bool fReady = false;  // its properties and interfaces are in
    bool fIntrospected = false;
    std::optional<MprisModel> fModel;  // while a player is mirrored
    bool fReadingTracks = false;
    bool fTracksAgain = false;
    size_t fReadsInFlight = 0;
    bigtime_t fReadsResumeAt = 0;
    bigtime_t fRecheckAt = 0;  // when stand-in titles are asked about again
    bigtime_t fRecheckPause = kFirstRecheckPause;
    bool fDirty = true;
    bigtime_t fPublishedAt = 0;
    bool fAwaySaid = false;

    static constexpr bigtime_t kFirstRecheckPause = 500000;
    static constexpr size_t kMostRechecked = 2000;  // ids per round
    // While titles are still being read, the rows are published at most
    // this often: each publish copies them all.
    static constexpr bigtime_t kLoadingPublishPause = 100000;
};

}  // namespace player
