/*
 * Draws the row of transport labels and turns the keys of the entered bar into requests to the
 * player. Three fields decide the picture: selected, active and textColor. The chooser's calls to
 * Highlight and Activate and the keys given to Process change them, and each ends in Redraw.
 */
#include "PlayerMenu.h"

#include "PlayerTimeout.h"

#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <algorithm>

using namespace quorvant;

namespace {

// The order is part of the protocol: a label's index is added to kTransportPrevious to get its
// command, and kRemoveLabel is the index of "remove".
constexpr const char* kLabelTexts[TPlayerMenu::kLabelCount]
    = { "prev", "play", "pause", "stop", "next", "remove" };
constexpr int32 kRemoveLabel = 5;
constexpr float kFontSize = 25;
constexpr BPoint kPenStart(7, 28);

// Sends request to the player and waits for its reply, which nobody reads.
void SendToPlayer(BMessage* request)
{
    BMessage reply;
    BMessenger(kPlayerSignature)
        .SendMessage(request, &reply, frontend::PlayerTimeout(), frontend::PlayerTimeout());
}

}  // namespace

TPlayerMenu::TPlayerMenu(BRect windowFrame)
    : BView(rectify(windowFrame), "playermenu", B_FOLLOW_NONE, B_WILL_DRAW),
      position(Frame().LeftTop()),
      penStart(kPenStart.x * frontend::LayoutScale(windowFrame),
          kPenStart.y * frontend::LayoutScale(windowFrame)),
      // Dim until the chooser first says whether the bar is current.
      textColor(frontend::kDim),
      active(false),
      selected(0)
{
    SetViewColor(frontend::kBackground);
    SetLowColor(frontend::kBackground);
    SetHighColor(frontend::kWhite);
    BFont font(be_bold_font);
    font.SetSize(kFontSize * frontend::LayoutScale(windowFrame));
    SetFont(&font, B_FONT_ALL);
    for (int32 i = 0; i < kLabelCount; i++)
        frontend::CopyCut(labels[i], kLabelTexts[i]);
}

// A window frame with right 1152 and bottom 864 gives left 100, top 744, right 700 and bottom 844.
BRect TPlayerMenu::rectify(BRect windowFrame)
{
    const float R = windowFrame.right;
    const float B = windowFrame.bottom;
    const float bottom = B - B * 20 / 864;
    const float top = bottom - B * 100 / 864;
    const float left = R * 100 / 1152;
    const float right = left + R * 600 / 1152;
    return BRect(left, top, right, bottom);
}

void TPlayerMenu::Draw(BRect)
{
    Redraw();
}

void TPlayerMenu::Redraw()
{
    // The same text lands on the same spots each time, so painting over it changes only the
    // colours. With selected at -1 no label matches and all take textColor.
    MovePenTo(penStart);
    for (int32 i = 0; i < kLabelCount; i++) {
        // A selected label keeps whatever colour is set unless the bar is entered.
        if (i != selected)
            SetHighColor(textColor);
        else if (active)
            SetHighColor(frontend::kGreen);
        DrawString(labels[i]);
        SetHighColor(textColor);
        if (i < kLabelCount - 1)
            DrawString(" | ");
    }
}

void TPlayerMenu::Process(int32 what)
{
    if (what == static_cast<int32>(kKeyDown)) {
        // Stops at the last label without wrapping; from -1 it goes to the first.
        selected = std::min(selected + 1, kLabelCount - 1);
    } else if (what == static_cast<int32>(kKeyUp)) {
        selected = std::max(selected - 1, int32(0));
    } else if (what == static_cast<int32>(kKeyOk)) {
        // Without this, -1 would be sent as the command before kTransportPrevious.
        if (selected == -1)
            selected = 0;
        if (selected == kRemoveLabel)
            SendRemoveCurrent();
        else
            SendTransport(kTransportPrevious + static_cast<uint32>(selected));
    }
    Redraw();
}

BPoint TPlayerMenu::Position()
{
    return position;
}

void TPlayerMenu::Activate(bool on)
{
    active = on;
    // Entering and leaving both put the selection back on "prev".
    selected = 0;
    Redraw();
}

void TPlayerMenu::Highlight(bool on)
{
    if (on) {
        textColor = frontend::kWhite;
    } else {
        // No label is selected while the bar is not current; turning the highlight on leaves the
        // selection as it is.
        selected = -1;
        textColor = frontend::kDim;
    }
    Redraw();
}

void TPlayerMenu::SendTransport(uint32 command)
{
    BMessage request = TransportRequest(command);
    SendToPlayer(&request);
}

void TPlayerMenu::SendRemoveCurrent()
{
    BMessage request = RemoveCurrentRequest();
    SendToPlayer(&request);
}
