/*
 * Asks the player for its title at each pulse and draws it in the band, holding up the window
 * thread while the request lasts. Pulse fetches and draws; Advance keeps the position and decides
 * whether to erase, so one call is one step of movement. The font must be set before a title is
 * measured, since widths come from it.
 */
#include "ScrollTitle.h"

#include "PlayerTimeout.h"

#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <cstring>

using namespace quorvant;

namespace {

constexpr int32 kMargin = 10;
constexpr int32 kStep = 4;

}  // namespace

TScrollTitle::TScrollTitle(BRect windowFrame)
    : BView(rectify(windowFrame), "scrolltitle", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED),
      title {},
      titleWidth(0),
      scrolling(false),
      drawn(false),
      viewWidth(0),
      viewHeight(0),
      xPos(kMargin),
      direction(-1)
{
    SetViewColor(frontend::kBackground);
    SetLowColor(frontend::kBackground);
    SetHighColor(frontend::kWhite);
    viewWidth = static_cast<int32>(Frame().right);
    viewHeight = static_cast<int32>(Frame().bottom);
    BFont font(be_bold_font);
    font.SetSize(frontend::LayoutScale(windowFrame) * 80);
    SetFont(&font, B_FONT_ALL);
}

BRect TScrollTitle::rectify(BRect windowFrame)
{
    return BRect(0, 0, windowFrame.right, windowFrame.bottom * 200 / 1152);
}

const char* TScrollTitle::Title() const
{
    return title;
}

void TScrollTitle::SetTitle(const char* text)
{
    frontend::CopyCut(title, text);
}

float TScrollTitle::MeasureTitle(const char* text) const
{
    return StringWidth(text);
}

void TScrollTitle::Pulse()
{
    BMessage request = CurrentTitleRequest();
    BMessage reply;
    BMessenger(kPlayerSignature)
        .SendMessage(&request, &reply, frontend::PlayerTimeout(), frontend::PlayerTimeout());
    const char* received = nullptr;
    // A failed request leaves no title in the reply, so the band keeps its last picture and the
    // text does not move.
    if (reply.FindString(kFieldTitle, &received) != B_OK || received == nullptr)
        return;

    const Placement placement = Advance(received);
    if (placement.erase)
        FillRect(Frame(), B_SOLID_LOW);
    MovePenTo(placement.pen);
    DrawString(title);
}

TScrollTitle::Placement TScrollTitle::Advance(const char* received)
{
    // Compared as stored, so a title too long for the buffer counts as
    // unchanged on the pulses after it arrived.
    char cut[frontend::kTitleSize];
    frontend::CopyCut(cut, received);
    if (std::strcmp(cut, title) != 0) {
        SetTitle(cut);
        drawn = false;
        xPos = kMargin;
        direction = -1;
        titleWidth = MeasureTitle(title);
        if (viewWidth > titleWidth + kMargin) {
            scrolling = false;
            // With viewWidth 1919 and a title 309 wide, 1919 - 309 - 10 = 1600 puts the pen at
            // 800.
            xPos = static_cast<int32>(viewWidth - titleWidth - kMargin) / 2;
        } else {
            scrolling = true;
        }
    }

    if (scrolling) {
        // Both directions use the same step from kMargin, so the way back lands on 10 exactly and
        // meets the equality test. At viewWidth 1919 a title 1920 wide goes 6, 2, -2, -6, -10 and
        // turns at -14, where -14 + 1920 + 10 = 1916 is below 1919.
        xPos += kStep * direction;
        if (direction == -1) {
            if (viewWidth > xPos + titleWidth + kMargin)
                direction = +1;
        } else if (xPos == kMargin) {
            direction = -1;
        }
    }

    bool erase = false;
    if (scrolling || !drawn) {
        drawn = true;
        erase = true;
    }
    return Placement { BPoint(xPos, viewHeight / 2), erase };
}
