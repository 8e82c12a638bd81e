#include "MpdConnection.h"

#include <mpd/client.h>

namespace player {

MpdConnection::MpdConnection(const MpdAddress& address, unsigned timeoutMs)
    : fConnection(mpd_connection_new(address.host.empty() ? nullptr : address.host.c_str(),
        address.port, timeoutMs))
{
    if (fConnection == nullptr) {
        fFailure = "out of memory";
        return;
    }
    if (TakeError() != B_OK)
        return;
    if (!address.password.empty() && !mpd_run_password(fConnection, address.password.c_str())) {
        TakeError();
        fBroken = true;  // a refused password is a failed connect, not a passing error
        return;
    }
    mpd_connection_set_timeout(fConnection, timeoutMs);
}

MpdConnection::MpdConnection(mpd_connection* adopted) : fConnection(adopted)
{
    if (fConnection == nullptr)
        fFailure = "out of memory";
    else
        TakeError();
}

MpdConnection::~MpdConnection()
{
    if (fConnection != nullptr)
        mpd_connection_free(fConnection);
}

int MpdConnection::Fd() const
{
    return mpd_connection_get_fd(fConnection);
}

status_t MpdConnection::TakeError()
{
    fRefused = false;
    const mpd_error error = mpd_connection_get_error(fConnection);
    if (error == MPD_ERROR_SUCCESS)
        return B_OK;
    fFailure = mpd_connection_get_error_message(fConnection);
    if (error == MPD_ERROR_SERVER) {
        // As an int: a peer's ACK may carry any number, and an enum object
        // holding one outside its enumerators' range is undefined in C++.
        const int code = mpd_connection_get_server_error(fConnection);
        fRefused = code == MPD_SERVER_ERROR_PERMISSION || code == MPD_SERVER_ERROR_PASSWORD;
        if (mpd_connection_clear_error(fConnection)) {
            return code == MPD_SERVER_ERROR_ARG || code == MPD_SERVER_ERROR_NO_EXIST
                ? B_BAD_INDEX
                : B_NOT_ALLOWED;
        }
    }
    fBroken = true;
    return B_NO_INIT;
}

}  // namespace player
