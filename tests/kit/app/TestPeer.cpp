// A small application for the two-process tests. It serves the signature
// given as its only argument and answers a few request codes:
//   B_GET_PROPERTY "Entry"[i] "Playlist"  -> "title" = "Entry i of Playlist"
//   B_COUNT_PROPERTIES                     -> "result" = one-way notes seen
//   kPeerDrop                              -> dropped unanswered
//   kPeerExit                              -> the process exits mid-request
//   kPeerSlow (int64 "usec")               -> prints "slow", answers after sleeping
//   kPeerNote (int32 "n")                  -> one-way; remembered in order
//   kPeerNotes                             -> "n" = every note, in order
//   kPeerBulk (int32 "bytes")              -> "title" of that many bytes
//   kPeerHuge                              -> tries a reply over the frame limit,
//                                             then answers "sent" = that status
// Anything else gets the kit's default answer. It prints "ready" on stdout
// once ReadyToRun has run.
//
// With "--ask OTHER WHERE" it also asks OTHER for a title with no timeout,
// a thousand times over like a playlist build, from WHERE: "ready" (inside
// ReadyToRun), "loop" (a message on the application's thread) or "looper"
// (another looper's thread). It prints "asking" before the first request
// and "gave up STATUS" once the requests have ended.
#include "TestPeer.h"

#include <AppDefs.h>
#include <Application.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32 kAsk = FourCC("Task");

// Asks other for titles until a request fails; reports how it ended.
void AskUntilRefused(const std::string& other)
{
    std::printf("asking\n");
    std::fflush(stdout);
    status_t status = B_OK;
    for (int i = 0; i < 1000 && status == B_OK; i++) {
        BMessage request = EntryTitleRequest(i);
        BMessage reply;
        status = BMessenger(other.c_str())
                     .SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
    }
    std::printf("gave up %d\n", int(status));
    std::fflush(stdout);
}

class AskingLooper : public BLooper {
public:
    explicit AskingLooper(std::string other) : fOther(std::move(other)) {}
    void MessageReceived(BMessage*) override { AskUntilRefused(fOther); }

private:
    std::string fOther;
};

class PeerApp : public BApplication {
public:
    PeerApp(const char* signature, std::string other, std::string where)
        : BApplication(signature), fOther(std::move(other)), fWhere(std::move(where))
    {
    }

    void ReadyToRun() override
    {
        std::printf("ready\n");
        std::fflush(stdout);
        if (fWhere == "ready") {
            AskUntilRefused(fOther);
        } else if (fWhere == "loop") {
            PostMessage(kAsk);
        } else if (fWhere == "looper") {
            fLooper = std::make_unique<AskingLooper>(fOther);
            fLooper->Run();
            fLooper->PostMessage(kAsk);
        }
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kAsk:
            AskUntilRefused(fOther);
            break;
        case B_GET_PROPERTY:
            AnswerTitle(message);
            break;
        case B_COUNT_PROPERTIES: {
            BMessage reply(B_REPLY);
            reply.AddInt32("result", int32(fNotes.size()));
            message->SendReply(&reply);
            break;
        }
        case kPeerDrop:
            break;
        case kPeerExit:
            _exit(3);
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
        case kPeerBulk: {
            int32 bytes = 0;
            message->FindInt32("bytes", &bytes);
            BMessage reply(B_REPLY);
            reply.AddString("title", std::string(size_t(bytes), 'b'));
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
        default:
            BApplication::MessageReceived(message);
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
    std::string fOther;
    std::string fWhere;
    // Quit and joined by Run before it returns, deleted with the application.
    std::unique_ptr<AskingLooper> fLooper;
};

}  // namespace

int main(int argc, char** argv)
{
    bool asks = argc == 5 && std::string(argv[2]) == "--ask";
    if (argc != 2 && !asks) {
        std::fprintf(stderr, "usage: %s SIGNATURE [--ask OTHER ready|loop|looper]\n", argv[0]);
        return 2;
    }
    PeerApp app(argv[1], asks ? argv[3] : "", asks ? argv[4] : "");
    app.Run();
    return 0;
}
