// A person's evening with the remote, step by step on the headless backend,
// with the player on a playlist file. After each key the screen is read the
// way a person would read it: which marker is green, which row or label is
// green, what the title band shows.
#include "FlowFixture.h"

namespace e2e {
namespace {

constexpr size_t kRows = 4;

TEST_F(FlowTest, StartsHiddenAndIgnoresKeysUntilOk)
{
    StartWithPlaylist();
    ExpectHidden();
    // Up, Down and Cancel while hidden are dropped: if Down had reached the
    // chooser, the transport bar would be current once shown.
    Send({ "down", "up", "down", "cancel" });
    ExpectHidden();
    Send({ "ok" });
    ExpectPlaylistCurrent(kRows);
    ExpectTitle(kPlaylistTitles[0]);
}

TEST_F(FlowTest, PlaylistRowsFollowTheKeysAndOkPlaysTheGreenRow)
{
    StartWithPlaylist();
    WaitForFirstSizeCheck();
    Send({ "ok", "ok" });
    ExpectRowSelected(0, kRows);
    Send({ "down", "down" });
    ExpectRowSelected(2, kRows);
    Send({ "ok" });
    ExpectTitle(kPlaylistTitles[2]);
    ExpectRowSelected(2, kRows);  // playing does not move the row
    Send({ "down", "down", "down" });
    ExpectRowSelected(3, kRows);  // held at the last row
    Send({ "up", "up", "up", "up", "up" });
    ExpectRowSelected(0, kRows);  // held at the first
    Send({ "cancel" });
    ExpectPlaylistCurrent(kRows);
    ExpectTitle(kPlaylistTitles[2]);
}

TEST_F(FlowTest, TransportBarMovesItsGreenLabelAndSendsCommands)
{
    StartWithPlaylist();
    Send({ "ok", "down" });
    ExpectTransportCurrent(kRows);
    Send({ "ok" });
    ExpectLabelSelected(kPrev);
    Send({ "down", "down", "down", "down" });
    ExpectLabelSelected(kNext);
    Send({ "ok" });
    ExpectTitle(kPlaylistTitles[1]);
    ExpectLabelSelected(kNext);  // the selection stays after sending
    Send({ "up", "up", "up", "up", "up" });
    ExpectLabelSelected(kPrev);  // held at the first label
    Send({ "ok", "ok" });
    ExpectTitle(kPlaylistTitles[3]);  // previous wraps round to the last entry
    Send({ "cancel" });
    ExpectTransportCurrent(kRows);
}

TEST_F(FlowTest, RemovingTheCurrentEntryRebuildsThePlaylist)
{
    StartWithPlaylist();
    Send({ "ok", "down", "ok" });
    ExpectLabelSelected(kPrev);
    Send({ "down", "down", "down", "down", "down", "down" });
    ExpectLabelSelected(kRemove);  // held at the last label
    Send({ "ok" });
    // Every key in the bar rebuilds the (dim) playlist from the player.
    Expect("three dim rows after the current entry was removed", [](const ScreenReading& s) {
        const auto rows = s.PlaylistRows();
        return rows.size() == kRows - 1 && GreenIndex(rows) == -1 && rows[0].colour == kDim;
    });
    ExpectTitle(kPlaylistTitles[1]);  // the entry after the removed one
    Send({ "cancel", "up", "ok" });
    ExpectRowSelected(0, kRows - 1);
}

// A title too wide for the band moves 4 pixels a pulse, first leftward
// until its right end is inside the band, then back. This one is a little
// wider than the screen, so its right end shows while it turns.
TEST_F(FlowTest, ATitleTooWideForTheBandMovesToAndFro)
{
    const ScreenLayout layout(1920, 1080);
    std::string wide = "Moving";
    while (InkWidth(wide, layout.TitleFontSize()) < layout.Width() + 30)
        wide += " on";
    StartWithPlaylist({ wide, "Naima" });
    Send({ "ok" });
    ExpectPlaylistCurrent(2);

    std::vector<int> rights;  // right ends of the ink while inside the band
    bool wentLeft = false;
    Expect(
        "the title's right end moving left, then right",
        [&](const ScreenReading& s) {
            const auto ink = s.TitleInk();
            if (!ink || ink->right >= layout.Width() - 1
                || (!rights.empty() && ink->right == rights.back()))
                return false;
            if (!rights.empty() && ink->right < rights.back())
                wentLeft = true;
            const bool turned = wentLeft && !rights.empty() && ink->right > rights.back();
            rights.push_back(ink->right);
            return turned;
        },
        15s);

    Send({ "ok", "down", "ok" });  // play the short title: it stands still
    ExpectTitle("Naima");
}

TEST_F(FlowTest, HidingAndShowingKeepsTheCurrentPanel)
{
    StartWithPlaylist();
    Send({ "ok", "down" });
    ExpectTransportCurrent(kRows);
    Send({ "cancel" });
    ExpectHidden();
    Send({ "ok" });
    ExpectTransportCurrent(kRows);
    Send({ "ok", "cancel", "cancel" });  // enter, leave, hide
    ExpectHidden();
}

}  // namespace
}  // namespace e2e
