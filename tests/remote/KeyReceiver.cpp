// A stand-in for the front end in the remote's tests: it serves the front
// end's signature and appends the `what` of every message it receives to
// the file named on its command line, one hexadecimal code a line.
#include <Application.h>
#include <Message.h>
#include <QuorvantProtocol.h>

#include <cstdio>

namespace {

class KeyRecorder : public BApplication {
public:
    explicit KeyRecorder(FILE* log)
        : BApplication(quorvant::kFrontEndSignature), fLog(log)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        fprintf(fLog, "%08x\n", unsigned(message->what));
        fflush(fLog);
    }

private:
    FILE* fLog;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s LOG\n", argv[0]);
        return 2;
    }
    FILE* log = fopen(argv[1], "a");
    if (!log) {
        perror(argv[1]);
        return 1;
    }
    KeyRecorder recorder(log);
    recorder.Run();
    fclose(log);
    return 0;
}
