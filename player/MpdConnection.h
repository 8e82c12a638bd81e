// One connection to MPD, logged in when the address carries a password.
// Errors become status values here: a server error (MPD refused one
// command) leaves the connection usable; anything else breaks it, and the
// owner then drops it and connects again. Whether the last error was MPD
// refusing us for want of permission (or turning the password down) is
// kept apart, since that is a fault of the configuration, not of MPD.
//
// Used by the MPD thread only.
#pragma once

#include "MpdAddress.h"

#include <SupportDefs.h>

#include <string>

struct mpd_connection;

namespace player {

class MpdConnection {
public:
    // Connects and logs in; Usable() tells whether that worked.
    MpdConnection(const MpdAddress& address, unsigned timeoutMs);
    // Takes over a connection made elsewhere (over a descriptor a test
    // feeds, say); null counts as a connect that ran out of memory.
    explicit MpdConnection(mpd_connection* adopted);
    ~MpdConnection();
    MpdConnection(const MpdConnection&) = delete;
    MpdConnection& operator=(const MpdConnection&) = delete;

    mpd_connection* Get() const { return fConnection; }
    int Fd() const;
    bool Usable() const { return fConnection != nullptr && !fBroken; }
    // libmpdclient's words for the last error (never the password).
    const std::string& Failure() const { return fFailure; }
    // The last error was a permission or password refusal.
    bool Refused() const { return fRefused; }

    // B_OK when the last call left no error; else B_BAD_INDEX or
    // B_NOT_ALLOWED for a refused command, or B_NO_INIT for a broken
    // connection.
    status_t TakeError();

private:
    mpd_connection* fConnection;
    bool fBroken = false;
    bool fRefused = false;
    std::string fFailure;
};

}  // namespace player
