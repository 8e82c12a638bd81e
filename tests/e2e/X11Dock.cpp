// A panel for the window-manager tests: a dark grey dock window along the
// top of the X screen, 32 pixels high, that reserves that strip (a strut)
// as desktop panels do. Prints "mapped" once the server shows it; runs
// until it is stopped or its display goes.
//
//     e2e-x11-dock        (on $DISPLAY)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

constexpr int kHeight = 32;
constexpr unsigned long kGrey = 0x303030;

void SetAtoms(Display* display, Window window, const char* property, Atom type, const long* values,
    int count)
{
    XChangeProperty(display, window, XInternAtom(display, property, False), type, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(values), count);
}

}  // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e-x11-dock: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
        unsigned(width), kHeight, 0, 0, kGrey);
    const long dock[] = { long(XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False)) };
    SetAtoms(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, dock, 1);
    // left, right, top, bottom, then the start and end of each edge's strip.
    const long strut[12] = { 0, 0, kHeight, 0, 0, 0, 0, 0, 0, width - 1, 0, 0 };
    SetAtoms(display, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL, strut, 12);
    SetAtoms(display, window, "_NET_WM_STRUT", XA_CARDINAL, strut, 4);
    XSizeHints hints {};
    hints.flags = USPosition | PPosition;
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);
    XEvent event;
    while (XNextEvent(display, &event) == 0) {
        if (event.type == MapNotify) {
            std::printf("mapped\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
