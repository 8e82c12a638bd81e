#include "Playlist.h"

#include "FrontEndDefs.h"
#include "PlayerTimeout.h"
#include "PlaylistEntry.h"

#include <Font.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <algorithm>
#include <vector>

using namespace quorvant;

namespace {

// The count comes from another process: it may say how many rows to ask
// for, but not how much memory to set aside up front.
constexpr int32 kMaxRowBlock = 1024;

// Rows one rebuild asks for at most, whatever the count says: 1,048,576
// (2^20). A row costs a round trip (about 20 µs) and about 200 bytes, so a
// rebuild stays within some 30 s of the window thread and some 200 MB; a
// count of 2^31 - 1 would otherwise hold the thread for hours.
constexpr int32 kMaxRows = 1 << 20;

int32 CountEntries(const BMessenger& player)
{
    BMessage request = CountEntriesRequest();
    BMessage reply;
    player.SendMessage(&request, &reply, frontend::PlayerTimeout(), frontend::PlayerTimeout());
    return EntryCountOf(reply);
}

void PlayEntry(int32 index)
{
    BMessage request = PlayEntryRequest(index);
    BMessage reply;
    BMessenger(kPlayerSignature)
        .SendMessage(&request, &reply, frontend::PlayerTimeout(), frontend::PlayerTimeout());
}

}  // namespace

TPlaylist::TPlaylist(BRect windowFrame)
    : BListView(rectify(windowFrame), "playlist", B_SINGLE_SELECTION_LIST, B_FOLLOW_NONE,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE),
      selected(0),
      highlighted(false)
{
    SetViewColor(frontend::kBackground);
    SetLowColor(frontend::kBackground);
    BFont font(be_bold_font);
    font.SetSize(frontend::LayoutScale(windowFrame) * 35);
    SetFont(&font, B_FONT_ALL);
    UpdateEntries();
    Select(0, false);
    position = rectify(windowFrame).LeftTop();
}

TPlaylist::~TPlaylist()
{
    DeleteRows();
}

BRect TPlaylist::rectify(BRect windowFrame)
{
    const float R = windowFrame.right;
    const float B = windowFrame.bottom;
    const float left = R * 100 / 1152;
    const float top = B * 200 / 1152;
    const float right = R - R * 50 / 1152;
    const float bottomMargin = B * 220 / 864;
    const float bottom = B - bottomMargin;
    return BRect(left, top, right, bottom);
}

void TPlaylist::DeleteRows()
{
    std::vector<BListItem*> rows;
    rows.reserve(static_cast<size_t>(CountItems()));
    for (int32 i = 0; i < CountItems(); i++)
        rows.push_back(ItemAt(i));
    MakeEmpty();
    for (BListItem* row : rows)
        delete row;
}

void TPlaylist::UpdateEntries()
{
    DeleteRows();

    const BMessenger player(kPlayerSignature);
    const int32 count = std::min(CountEntries(player), kMaxRows);
    BList rows(std::clamp(count, int32(1), kMaxRowBlock));

    const bigtime_t timeout = frontend::PlayerTimeout();
    BMessage request;
    BMessage reply;
    for (int32 i = 0; i < count; i++) {
        MakeEntryTitleRequest(&request, i);
        reply.MakeEmpty();
        // A player that is gone or stuck would only answer the rest with
        // nothing; the rows built so far are shown.
        if (player.SendMessage(&request, &reply, timeout, timeout) != B_OK)
            break;
        const char* title = nullptr;
        if (reply.FindString(kFieldTitle, &title) != B_OK || title == nullptr)
            continue;
        auto* row = new TPlaylistEntry(title, static_cast<uint32>(i));
        row->Highlight(highlighted);
        rows.AddItem(row);
    }
    AddList(&rows);
}

void TPlaylist::SelectionChanged()
{
}

void TPlaylist::Process(int32 what)
{
    if (what == static_cast<int32>(kKeyOk)) {
        PlayEntry(selected);
        return;
    }
    if (what == static_cast<int32>(kKeyUp)) {
        selected = std::max(selected - 1, int32(0));
    } else if (what == static_cast<int32>(kKeyDown)) {
        // From past the end (the list shrank), Down goes straight to the last row.
        selected++;
        if (selected >= CountItems())
            selected = CountItems() - 1;
    } else {
        return;
    }
    Select(selected, false);
    ScrollToSelection();
    InvalidateItem(selected);
}

BPoint TPlaylist::Position()
{
    return position;
}

void TPlaylist::Activate(bool on)
{
    highlighted = on;
    if (!on)
        return;
    UpdateEntries();
    Select(selected, false);
    InvalidateItem(selected);
}

void TPlaylist::Highlight(bool on)
{
    highlighted = on;
    SetHighColor(on ? frontend::kWhite : frontend::kDim);
    UpdateEntries();
    ScrollToSelection();
}
