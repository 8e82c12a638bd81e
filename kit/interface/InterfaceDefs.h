// Constants of the interface kit: window looks, feels and flags, view flags
// and resizing modes, list types, screens.
#pragma once

#include <SupportDefs.h>

// Shared numbers that windows, views, lists and fonts are set up with. Looks and feels are
// alternatives whose bits overlap (look 3 contains the bit of look 1), so they can't be OR-ed
// together. The window flags, view flags and single font masks each hold one distinct bit within
// their group, so several fit in one uint32.
enum window_look : uint32 {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel : uint32 {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 6,
};

// Window flags.
constexpr uint32 B_NOT_MOVABLE = 0x00000001;
constexpr uint32 B_NOT_CLOSABLE = 0x00000020;
constexpr uint32 B_NOT_ZOOMABLE = 0x00000040;
constexpr uint32 B_NOT_RESIZABLE = 0x00000002;
constexpr uint32 B_AVOID_FOCUS = 0x00002000;
constexpr uint32 B_ASYNCHRONOUS_CONTROLS = 0x00080000;

constexpr uint32 B_CURRENT_WORKSPACE = 0;
constexpr uint32 B_ALL_WORKSPACES = 0xffffffff;

// View flags.
constexpr uint32 B_FULL_UPDATE_ON_RESIZE = 0x80000000u;
constexpr uint32 B_WILL_DRAW = 0x20000000u;
constexpr uint32 B_PULSE_NEEDED = 0x10000000u;
constexpr uint32 B_NAVIGABLE_JUMP = 0x08000000u;
constexpr uint32 B_FRAME_EVENTS = 0x04000000u;
constexpr uint32 B_NAVIGABLE = 0x02000000u;

// Resizing modes.
constexpr uint32 B_FOLLOW_NONE = 0;
constexpr uint32 B_FOLLOW_LEFT = 0x00000001;
constexpr uint32 B_FOLLOW_TOP = 0x00000010;
constexpr uint32 B_FOLLOW_LEFT_TOP = B_FOLLOW_LEFT | B_FOLLOW_TOP;
// Has the bits of B_FOLLOW_LEFT_TOP (0x11) plus one in each of the next two hex digits.
constexpr uint32 B_FOLLOW_ALL = 0x00001111;

// BListView::Select deselects the other rows of a single-selection list even when told to extend.
enum list_view_type {
    B_SINGLE_SELECTION_LIST = 0,
    B_MULTIPLE_SELECTION_LIST = 1,
};

// Wrapped in a struct so that a bare int32 doesn't turn into a screen unnoticed.
struct screen_id {
    int32 id;
};
inline constexpr screen_id B_MAIN_SCREEN_ID = { 0 };

// Font property masks for BView::SetFont.
constexpr uint32 B_FONT_FAMILY_AND_STYLE = 0x00000001;
constexpr uint32 B_FONT_SIZE = 0x00000002;
constexpr uint32 B_FONT_SHEAR = 0x00000004;
constexpr uint32 B_FONT_ROTATION = 0x00000008;
constexpr uint32 B_FONT_SPACING = 0x00000010;
constexpr uint32 B_FONT_ENCODING = 0x00000020;
constexpr uint32 B_FONT_FACE = 0x00000040;
constexpr uint32 B_FONT_FLAGS = 0x00000080;
// The eight masks above OR-ed together; a further mask bit would have to be added here too.
constexpr uint32 B_FONT_ALL = 0x000000ff;

// A key pressed while the window is shown and has the keyboard: a
// B_KEY_DOWN message to the window, with "bytes" (the key as a string:
// one of the codes below, or the character it types) and "when"
// (system_time of the press). Held keys repeat as the platform repeats them.
constexpr uint32 B_KEY_DOWN = FourCC("_KYD");

enum {
    B_BACKSPACE = 0x08,
    B_TAB = 0x09,
    B_ENTER = 0x0a,
    B_ESCAPE = 0x1b,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_SPACE = 0x20,
    B_DELETE = 0x7f,
};
