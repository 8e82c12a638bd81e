/*
 * Builds the window's panels, passes keys to the chooser and polls the player for its number of
 * entries. Keys reach a panel only through the chooser, while a changed count goes straight to the
 * playlist, which then rebuilds its rows.
 */
#include "MainMenu.h"

#include "FrontEndDefs.h"
#include "ItemChooser.h"
#include "PlayerMenu.h"
#include "PlayerTimeout.h"
#include "Playlist.h"
#include "ScrollTitle.h"

#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <Window.h>

using namespace quorvant;

namespace {

constexpr const char* kCreditLine = "Quorvant \xe2\x80\x94 remote-control front end";
constexpr float kCreditFontSize = 20;
constexpr float kCreditRightMargin = 10;
constexpr float kCreditBottomMargin = 20;
constexpr bigtime_t kSizeWatchPeriod = 4000000;

int32 CountEntries()
{
    BMessage request = CountEntriesRequest();
    BMessage reply;
    BMessenger(kPlayerSignature)
        .SendMessage(&request, &reply, frontend::PlayerTimeout(), frontend::PlayerTimeout());
    return EntryCountOf(reply);
}

}  // namespace

TMainMenu::TMainMenu(BRect frame)
    : BView(frame, "mainmenu", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED),
      scrollTitle(nullptr),
      playlist(nullptr),
      playerMenu(nullptr),
      chooser(nullptr),
      pulseTime(0),
      entryCount(0)
{
    SetViewColor(frontend::kBackground);
    SetLowColor(frontend::kBackground);
    SetHighColor(frontend::kWhite);

    scrollTitle = new TScrollTitle(frame);
    AddChild(scrollTitle);
    playlist = new TPlaylist(frame);
    AddChild(playlist);
    playerMenu = new TPlayerMenu(frame);
    AddChild(playerMenu);

    chooser = new TItemChooser(this);
    chooser->AddItem(playlist);
    chooser->AddItem(playerMenu);
}

// The chooser is no view, so it is deleted here; the child views go later, in BView's destructor,
// and the panels it points to outlive it.
TMainMenu::~TMainMenu()
{
    delete chooser;
}

bool TMainMenu::Process(uint32 what)
{
    return chooser->HandleEvent(static_cast<int32>(what));
}

void TMainMenu::Draw(BRect)
{
    const BRect frame = Frame();
    const float scale = frontend::LayoutScale(frame);
    BFont font(be_bold_font);
    font.SetSize(kCreditFontSize * scale);
    // The font must be set before StringWidth measures the line, or the right margin would be
    // wrong.
    SetFont(&font, B_FONT_ALL);
    const rgb_color previous = HighColor();
    SetHighColor(frontend::kWhite);
    MovePenTo(frame.right - kCreditRightMargin * scale - StringWidth(kCreditLine),
        frame.bottom - kCreditBottomMargin * scale);
    DrawString(kCreditLine);
    SetHighColor(previous);
}

void TMainMenu::WindowActivated(bool active)
{
    if (active)
        chooser->Redraw();
}

void TMainMenu::MessageReceived(BMessage* message)
{
    BView::MessageReceived(message);
}

void TMainMenu::Pulse()
{
    // With pulses 100000 microseconds apart, 40 of them only equal the period, so the 41st asks
    // the player.
    pulseTime += Window()->PulseRate();
    if (pulseTime <= kSizeWatchPeriod)
        return;
    pulseTime = 0;
    // Blocks the window thread until the player answers or the timeouts run out.
    const int32 count = CountEntries();
    // Only the number is compared: a change that keeps it the same goes unnoticed. Starting from
    // 0, the first count above 0 rebuilds the rows once.
    if (count != entryCount) {
        entryCount = count;
        playlist->UpdateEntries();
    }
}
