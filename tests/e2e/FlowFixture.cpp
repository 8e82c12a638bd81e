/*
 * Drives a player and a headless front end with keys and waits for the screen to match a described
 * state. The playlist file is written first, then the player is started on it, then the front end;
 * the titles kept in fTitles later let ExpectTitle recognise one by the width of its ink. The
 * named expectations pass a message and a condition to Expect, which turns an unmet condition into
 * a fatal failure that makes later steps return at once.
 */
#include "FlowFixture.h"

#include <thread>

namespace e2e {

namespace {

// True for an empty list as well, so callers also check the number of runs.
bool AllColoured(const std::vector<TextRun>& runs, const Colour& colour)
{
    for (const TextRun& run : runs) {
        if (run.colour != colour)
            return false;
    }
    return true;
}

// Six labels and the five separators between them.
constexpr size_t kTransportWords = 11;

}  // namespace

void FlowTest::WritePlaylist(const std::vector<std::string>& titles)
{
    std::string text;
    for (const auto& title : titles)
        text += title + "\n";
    testsupport::WriteFile(fSystem.WorkFile("playlist.txt"), text);
    fTitles = titles;
}

void FlowTest::StartPlayerOnPlaylist()
{
    fSystem.StartPlayer({ "--playlist", fSystem.WorkFile("playlist.txt"), "--advance-every", "0" });
}

void FlowTest::StartWithPlaylist(const std::vector<std::string>& titles, int width, int height)
{
    WritePlaylist(titles);
    StartPlayerOnPlaylist();
    fSystem.StartHeadless(width, height);
}

void FlowTest::WaitForFirstSizeCheck()
{
    // Counted from the front end's start, not from this call, so time already spent in the test
    // shortens the wait. 5.5 s leaves 1.4 s for a check that comes later than expected.
    std::this_thread::sleep_until(fSystem.FrontEndStarted() + 5500ms);
}

void FlowTest::Send(const std::vector<std::string>& keys)
{
    if (HasFatalFailure())
        return;
    ASSERT_EQ(fSystem.Send(keys), 0) << fSystem.Logs();
}

void FlowTest::Expect(const std::string& what,
    const std::function<bool(const ScreenReading&)>& condition, std::chrono::milliseconds timeout)
{
    if (HasFatalFailure())
        return;
    const std::string failure = fSystem.WaitForScreen(what, condition, timeout);
    if (!failure.empty())
        FAIL() << failure;
}

void FlowTest::ExpectHidden()
{
    Expect("a black screen (window hidden)", [](const ScreenReading& s) { return s.IsBlack(); });
}

void FlowTest::ExpectPlaylistCurrent(size_t rows)
{
    Expect("playlist current: green marker beside it, " + std::to_string(rows)
            + " white rows, none green",
        [rows](const ScreenReading& s) {
            // Both markers are tested, so a screen caught with neither or both of them green does
            // not pass.
            return s.IsShown() && s.PlaylistMarker() == kGreen && s.TransportMarker() == kBlack
                && s.PlaylistRows().size() == rows && AllColoured(s.PlaylistRows(), kWhite)
                && s.TransportWords().size() == kTransportWords
                && AllColoured(s.TransportWords(), kDim);
        });
}

void FlowTest::ExpectTransportCurrent(size_t rows)
{
    Expect("transport bar current: green marker beside it, labels white, " + std::to_string(rows)
            + " dim rows",
        [rows](const ScreenReading& s) {
            return s.IsShown() && s.TransportMarker() == kGreen && s.PlaylistMarker() == kBlack
                && s.PlaylistRows().size() == rows && AllColoured(s.PlaylistRows(), kDim)
                && s.TransportWords().size() == kTransportWords
                && AllColoured(s.TransportWords(), kWhite);
        });
}

void FlowTest::ExpectRowSelected(int row, size_t rows)
{
    // Rows count from 0 in the argument and from 1 in the message: row 2 with 4 rows is reported
    // as row 3 of 4.
    Expect("playlist entered: row " + std::to_string(row + 1) + " of " + std::to_string(rows)
            + " green",
        [row, rows](const ScreenReading& s) {
            const auto found = s.PlaylistRows();
            return s.IsShown() && s.PlaylistMarker() == kGreen && found.size() == rows
                && GreenIndex(found) == row;
        });
}

void FlowTest::ExpectLabelSelected(Label label)
{
    Expect("transport bar entered: label " + std::to_string(label + 1) + " green, the rest white",
        [label](const ScreenReading& s) {
            const auto words = s.TransportWords();
            // A label's number is not its index in words, because the separators are runs too;
            // LabelRun gives the index. The loop below holds the separators to white as well as
            // the other labels.
            if (!s.IsShown() || s.TransportMarker() != kGreen || words.size() != kTransportWords
                || GreenIndex(words) != LabelRun(label))
                return false;
            for (size_t i = 0; i < words.size(); i++) {
                if (int(i) != LabelRun(label) && words[i].colour != kWhite)
                    return false;
            }
            return true;
        });
}

// A title that fits stands centred in the band, so the ink tells which of
// the playlist's titles it is and that it is in its place.
void FlowTest::ExpectTitle(const std::string& title)
{
    const auto wanted = std::find(fTitles.begin(), fTitles.end(), title) - fTitles.begin();
    const ScreenLayout& layout = fSystem.Layout();
    Expect("title band showing \"" + title + "\", centred", [&](const ScreenReading& s) {
        const auto ink = s.TitleInk();
        if (!ink)
            return false;
        const int centre = (ink->left + ink->right) / 2;
        // The band centres a title in its width less a margin of 10: on a screen 1920 wide that is
        // (1919 - 10) / 2 = 954. The 12 pixels allowed either way cover ink that does not fill the
        // measured text width evenly.
        const int expectedCentre = (layout.Width() - 1 - 10) / 2;
        return NearestTitle(fTitles, layout.TitleFontSize(), ink->Width()) == wanted
            && std::abs(centre - expectedCentre) <= 12;
    });
}

}  // namespace e2e
