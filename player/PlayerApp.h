// The application answering at the player's signature: every message it
// receives is a request resolved by the request table against its backend,
// and every sender that waits gets a reply. A backend that acts over time
// is run from the application's own loop (its deadline and timer hooks).
//
// Application thread only, except construction and SetBackend, which come
// before Run. The backend (and any thread it runs) goes with the object.
#pragma once

#include "PlayerBackend.h"
#include "RequestTable.h"

#include <Application.h>

#include <memory>

namespace player {

class PlayerApp final : public BApplication {
public:
    // *error: B_OK, or why the player's signature could not be taken
    // (another player serves it, say); the caller then ends.
    explicit PlayerApp(status_t* error);
    // The backend is made after the application, so a backend thread
    // inherits the signal mask the application sets up.
    void SetBackend(std::unique_ptr<PlayerBackend> backend);

    void MessageReceived(BMessage* message) override;

protected:
    bigtime_t NextDeadline() const override;
    void TimerExpired(bigtime_t now) override;

private:
    std::unique_ptr<PlayerBackend> fBackend;
    // Reused from request to request.
    BMessage fReply;
    RequestScratch fScratch;
};

}  // namespace player
