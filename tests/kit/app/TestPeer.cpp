// A small application for the two-process tests. It serves the signature
// given as its only argument and answers a few request codes:
//   B_GET_PROPERTY "Entry"[i] "Playlist"  -> "title" = "Entry i of Playlist"
//   B_COUNT_PROPERTIES                     -> "result" = one-way notes seen
//   kPeerDrop                              -> dropped unanswered
//   kPeerExit                              -> the process exits mid-request
//   kPeerSlow (int64 "usec")               -> prints "slow", answers after sleeping
//   kPeerNote (int32 "n")                  -> one-way; remembered in order
//   kPeerNotes                             -> "n" = every note, in order
//   kPeerHuge                              -> tries a reply over the frame limit,
//                                             then answers "sent" = that status
// Anything else gets the kit's default answer. It prints "ready" on stdout
// once ReadyToRun has run.
#include "TestPeer.h"

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class PeerApp : public BApplication {
public:
    explicit PeerApp(const char* signature) : BApplication(signature) {}

    void ReadyToRun() override
    {
        std::printf("ready\n");
        std::fflush(stdout);
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case B_GET_PROPERTY: AnswerTitle(message); break;
        case B_COUNT_PROPERTIES: {
            BMessage reply(B_REPLY);
            reply.AddInt32("result", int32(fNotes.size()));
            message->SendReply(&reply);
            break;
        }
        case kPeerDrop: break;
        case kPeerExit: _exit(3);
        case kPeerSlow: {
            int64 usec = 0;
            message->FindInt64("usec", &usec);
            std::printf("slow\n");
            std::fflush(stdout);
            usleep(useconds_t(usec));
            BMessage reply(B_REPLY);
            reply.AddString("title", "late");
            message->SendReply(&reply);
            break;
        }
        case kPeerNote: {
            int32 n = 0;
            message->FindInt32("n", &n);
            fNotes.push_back(n);
            break;
        }
        case kPeerNotes: {
            BMessage reply(B_REPLY);
            for (int32 n : fNotes)
                reply.AddInt32("n", n);
            message->SendReply(&reply);
            break;
        }
        case kPeerHuge: {
            BMessage huge(B_REPLY);
            huge.AddString("title", std::string(2 << 20, 'x'));
            status_t status = message->SendReply(&huge);
            BMessage reply(B_REPLY);
            reply.AddInt32("sent", status);
            message->SendReply(&reply);
            break;
        }
        default: BApplication::MessageReceived(message);
        }
    }

private:
    // Resolves "Playlist" (current, direct), then "Entry" (index).
    void AnswerTitle(BMessage* message)
    {
        int32 position = -1;
        int32 form = 0;
        const char* outer = nullptr;
        BMessage reply(B_REPLY);
        if (message->GetCurrentSpecifier(&position, nullptr, &form, &outer) == B_OK
            && form == B_DIRECT_SPECIFIER && message->PopSpecifier() == B_OK) {
            BMessage entry;
            const char* property = nullptr;
            int32 index = 0;
            if (message->GetCurrentSpecifier(&position, &entry, &form, &property) == B_OK
                && form == B_INDEX_SPECIFIER && entry.FindInt32("index", &index) == B_OK)
                reply.AddString("title",
                    std::string(property) + " " + std::to_string(index) + " of " + outer);
        }
        message->SendReply(&reply);
    }

    std::vector<int32> fNotes;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SIGNATURE\n", argv[0]);
        return 2;
    }
    PeerApp app(argv[1]);
    app.Run();
    return 0;
}
