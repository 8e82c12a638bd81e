// A small program on the interface kit for tests that need a process of
// its own: "probe" makes the screen and a window and exits 0 (bad settings
// end it earlier, with one line on stderr); "show" shows a full-screen
// window with a known picture, prints "active 1" or "active 0" at each
// change of activation and "shown" once it is on screen, and runs until
// SIGTERM or SIGINT.
#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32 kReport = FourCC("rprt");

// Blue background, a red block at (100, 100)-(299, 199), a green marker
// with its corner at (400, 100).
class PictureView : public BView {
public:
    explicit PictureView(BRect frame) : BView(frame, "picture", B_FOLLOW_NONE, B_WILL_DRAW)
    {
        SetViewColor(60, 100, 130);
        SetLowColor(60, 100, 130);
    }

    void Draw(BRect) override
    {
        SetHighColor(255, 0, 0);
        FillRect(BRect(100, 100, 299, 199));
        SetHighColor(0, 255, 0);
        FillTriangle(BPoint(400, 100), BPoint(400, 140), BPoint(440, 120));
    }
};

class ReportingWindow : public BWindow {
public:
    explicit ReportingWindow(BRect frame)
        : BWindow(frame, "window program", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
            B_ASYNCHRONOUS_CONTROLS)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kReport) {
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }

    void WindowActivated(bool active) override
    {
        std::printf("active %d\n", active ? 1 : 0);
        std::fflush(stdout);
    }
};

int WaitForTermination()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "probe";
    // Blocked before any thread starts, so every thread leaves them to sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const BRect frame = BScreen(B_MAIN_SCREEN_ID).Frame();
    ReportingWindow window(frame);
    window.AddChild(new PictureView(window.Bounds()));
    if (std::strcmp(mode, "show") != 0) {
        std::printf("ok %gx%g\n", frame.Width() + 1, frame.Height() + 1);
        return 0;
    }
    window.Run();
    window.Show();
    window.PostMessage(kReport);
    const int status = WaitForTermination();
    window.Quit();
    return status;
}
