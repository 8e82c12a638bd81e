// An MPD connection whose server says the given bytes, then stops talking
// (end of file): libmpdclient parses them as the answers to whatever the
// client asks. What the client sends stays unread in the socket's buffer,
// so inputs are held under kMaxFedBytes, whose commands always fit there.
#pragma once

#include "MpdConnection.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace playerfuzz {

constexpr size_t kMaxFedBytes = 8192;

class FedMpd {
public:
    explicit FedMpd(std::string_view answers);
    ~FedMpd();
    FedMpd(const FedMpd&) = delete;
    FedMpd& operator=(const FedMpd&) = delete;

    // Empty when the connection could not be made.
    std::optional<player::MpdConnection>& Connection() { return fConnection; }

private:
    int fServer = -1;
    std::optional<player::MpdConnection> fConnection;
};

}  // namespace playerfuzz
