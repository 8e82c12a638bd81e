// Key presses for the keyboard tests, as an X server delivers them: a
// press and a release of each named key to the first window whose name
// holds NAME (the front end's own window), or with NAME "*" to the first
// window shown on the screen (the one weston's x11 backend draws in, which
// hands the keys to its focused client).
//
//     e2e-x11-keys NAME KEYSYM...      (on $DISPLAY; KEYSYM as Xlib names
//                                       them: Up, Down, Return, Escape...)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

Window FirstShown(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

Window FindNamed(Display* display, Window window, const char* name)
{
    char* title = nullptr;
    if (XFetchName(display, window, &title) != 0 && title != nullptr) {
        const bool found = std::strstr(title, name) != nullptr;
        XFree(title);
        if (found)
            return window;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; i++)
        found = FindNamed(display, children[i], name);
    if (children != nullptr)
        XFree(children);
    return found;
}

void SendKey(Display* display, Window window, KeyCode code, bool press)
{
    XKeyEvent event {};
    event.type = press ? KeyPress : KeyRelease;
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = code;
    XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask,
        reinterpret_cast<XEvent*>(&event));
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e-x11-keys NAME KEYSYM...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e-x11-keys: cannot open the display\n");
        return 1;
    }
    const Window window = std::strcmp(argv[1], "*") == 0
        ? FirstShown(display)
        : FindNamed(display, DefaultRootWindow(display), argv[1]);
    if (window == 0) {
        std::fprintf(stderr, "e2e-x11-keys: no window named like '%s'\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i++) {
        const KeySym symbol = XStringToKeysym(argv[i]);
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (code == 0) {
            std::fprintf(stderr, "e2e-x11-keys: no key for '%s'\n", argv[i]);
            return 1;
        }
        SendKey(display, window, code, true);
        SendKey(display, window, code, false);
        // Apart, as fingers press them: each key its own event read.
        const timespec pause { 0, 50 * 1000 * 1000 };
        nanosleep(&pause, nullptr);
    }
    XCloseDisplay(display);
    return 0;
}
