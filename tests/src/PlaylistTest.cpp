// The playlist panel: rows and their numbers, the green row, entries with
// no title, an empty or shrunken playlist, and the size watch.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <Font.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace frontendtest;
using namespace quorvant;

namespace {

std::string Titles(int32 count)
{
    std::string table = "count " + std::to_string(count) + "\ncurrent Now\n";
    for (int32 i = 0; i < count; i++)
        table += "title " + std::to_string(i) + " Song " + std::to_string(i + 1) + "\n";
    return table;
}

// The row that shows green, or -1; rows past `rows` are checked too.
int32 GreenRow(FrontEndSession& session, int32 rows)
{
    const Snapshot shot = session.Shot();
    int32 green = -1;
    for (int32 row = 0; row < rows; row++) {
        if (shot.Has(RowFrame(session.Frame(), row), frontend::kGreen)) {
            EXPECT_EQ(green, -1) << "more than one green row";
            green = row;
        }
    }
    return green;
}

// The rightmost column in area with a pixel other than the background.
int RightmostInk(const Snapshot& shot, BRect area)
{
    for (int x = int(area.right); x >= int(area.left); x--)
        if (shot.CountOther(BRect(float(x), area.top, float(x), area.bottom),
                { frontend::kBackground })
            > 0)
            return x;
    return -1;
}

TEST(Playlist, RowsAreNumberedFromOneAndEntriesWithNoTitleLeaveAGap)
{
    // Entries 1 to 998 have no title: the rows are entries 0, 999 and 1000.
    const std::string table = "count 1001\ncurrent Now\ntitle 0 A\ntitle 999 A\ntitle 1000 A\n";
    FrontEndSession session({ table });
    const auto first = session.RequestsSince(0);
    ASSERT_EQ(first.size(), 1002u);
    EXPECT_EQ(first.front(), kCountRequest);
    for (int32 i = 0; i < 1001; i++)
        ASSERT_EQ(first[size_t(i) + 1], TitleRequest(i)) << "titles are asked for in order";

    session.Keys({ kKeyOk });
    const Snapshot shot = session.Shot();
    BFont font(be_bold_font);
    font.SetSize(session.Frame().right * 35 / 1152);
    const float left = PlaylistFrame(session.Frame()).left + 2;
    const struct {
        int32 row;
        const char* line;
    } rows[] = { { 0, "  1: A" }, { 1, "1000: A" }, { 2, "1001: A" } };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const BRect frame = RowFrame(session.Frame(), r.row);
        EXPECT_TRUE(shot.Has(frame, frontend::kWhite));
        EXPECT_NEAR(RightmostInk(shot, frame), left + font.StringWidth(r.line), 3);
    }
    EXPECT_FALSE(shot.Has(RowFrame(session.Frame(), 3), frontend::kWhite)) << "only three rows";

    // Rows are counted, not entries: the third row is selected and plays
    // player index 2 although it shows entry 1001.
    session.Keys({ kKeyOk, kKeyDown, kKeyDown });
    EXPECT_EQ(GreenRow(session, 4), 2);
    const size_t mark = session.Requests().size();
    session.Keys({ kKeyOk });
    EXPECT_EQ(session.RequestsSince(mark), std::vector<std::string> { PlayRequest(2) });
}

TEST(Playlist, UpAndDownStopAtTheEnds)
{
    FrontEndSession session({ Titles(3) });
    session.Keys({ kKeyOk, kKeyOk });
    const struct {
        std::vector<uint32> keys;
        int32 green;
    } steps[] = {
        { { kKeyUp }, 0 },
        { { kKeyDown }, 1 },
        { { kKeyDown, kKeyDown, kKeyDown }, 2 },
        { { kKeyUp }, 1 },
        { { kKeyUp, kKeyUp, kKeyUp }, 0 },
    };
    for (const auto& step : steps) {
        session.Keys(step.keys);
        EXPECT_EQ(GreenRow(session, 4), step.green);
    }
    const size_t mark = session.Requests().size();
    session.Keys({ kKeyOk });
    EXPECT_EQ(session.RequestsSince(mark), std::vector<std::string> { PlayRequest(0) });
}

TEST(Playlist, ACountWithNoUsableResultIsAnEmptyPlaylist)
{
    for (const char* count : { "count 0\n", "", "count -5\n" }) {
        SCOPED_TRACE(count);
        FrontEndSession session({ std::string(count) + "title 0 Never asked for\ncurrent Now\n" });
        EXPECT_EQ(session.RequestsSince(0), std::vector<std::string> { kCountRequest });
        session.Keys({ kKeyOk });
        EXPECT_FALSE(session.Shot().Has(PlaylistFrame(session.Frame()), frontend::kWhite));
    }
}

TEST(Playlist, AnEmptyPlaylistPlaysWhateverIndexIsSelected)
{
    FrontEndSession session({ "count 0\ncurrent Now\n" });
    session.Keys({ kKeyOk, kKeyOk });
    const struct {
        std::vector<uint32> keys;
        int32 played;
    } cases[] = {
        { { kKeyOk }, 0 },
        { { kKeyDown, kKeyOk }, -1 },  // Down on no rows leaves no row selected
        { { kKeyDown, kKeyOk }, -1 },
        { { kKeyUp, kKeyOk }, 0 },
    };
    for (const auto& c : cases) {
        const size_t mark = session.Requests().size();
        session.Keys(c.keys);
        EXPECT_EQ(session.RequestsSince(mark), std::vector<std::string> { PlayRequest(c.played) });
    }
}

// Selects row 4 of five, leaves the panel and shrinks the playlist to two.
void SelectPastTheEnd(FrontEndSession& session)
{
    session.Keys({ kKeyOk, kKeyOk, kKeyDown, kKeyDown, kKeyDown, kKeyDown });
    EXPECT_EQ(GreenRow(session, 6), 4);
    // The leaving Cancel rebuilds too; only the entering OK has to find two.
    session.SetTable(Titles(2));
    session.Keys({ kKeyCancel, kKeyOk });
    EXPECT_EQ(GreenRow(session, 6), -1) << "the stale selection matches no row";
    const size_t mark = session.Requests().size();
    session.Keys({ kKeyOk });
    EXPECT_EQ(session.RequestsSince(mark), std::vector<std::string> { PlayRequest(4) });
}

TEST(Playlist, AfterTheListShrinksDownJumpsToTheLastRow)
{
    FrontEndSession session({ Titles(5) });
    SelectPastTheEnd(session);
    session.Keys({ kKeyDown });
    EXPECT_EQ(GreenRow(session, 6), 1);
}

TEST(Playlist, AfterTheListShrinksUpTakesOneOffAPress)
{
    FrontEndSession session({ Titles(5) });
    SelectPastTheEnd(session);
    for (int32 green : { -1, -1, 1, 0 }) {
        session.Keys({ kKeyUp });
        EXPECT_EQ(GreenRow(session, 6), green);
    }
}

TEST(Playlist, RebuiltWhenHighlightedOrEnteredButNotWhileEntered)
{
    FrontEndSession session({ Titles(2) });
    session.Keys({ kKeyOk });
    const std::vector<std::string> rebuild = { kCountRequest, TitleRequest(0), TitleRequest(1) };
    const std::vector<std::string> none;
    const struct {
        uint32 key;
        const std::vector<std::string>& requests;
    } steps[] = {
        { kKeyOk, rebuild },  // entered
        { kKeyDown, none },
        { kKeyUp, none },
        { kKeyCancel, rebuild },  // left: the highlight rebuilds, leaving itself asks nothing
        { kKeyDown, rebuild },    // no longer current
        { kKeyUp, rebuild },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        const size_t mark = session.Requests().size();
        session.Keys({ step.key });
        EXPECT_EQ(session.RequestsSince(mark), step.requests);
    }
}

TEST(Playlist, TheGreenRowIsScrolledIntoView)
{
    FrontEndSession session({ Titles(40) });
    session.Keys({ kKeyOk, kKeyOk });
    const BRect panel = PlaylistFrame(session.Frame());
    int32 fitting = 0;
    while (RowFrame(session.Frame(), fitting).bottom <= panel.bottom)
        fitting++;
    ASSERT_LT(fitting + 2, 40);

    // Three rows past the last one that fits: the list scrolls until the
    // selected row's bottom is the panel's bottom.
    session.Keys(std::vector<uint32>(size_t(fitting + 2), kKeyDown));
    const Snapshot shot = session.Shot();
    const float rowHeight = RowFrame(session.Frame(), 0).Height() + 1;
    const BRect lastSlot(panel.left, panel.bottom - rowHeight + 2, panel.right, panel.bottom);
    EXPECT_TRUE(shot.Has(lastSlot, frontend::kGreen));
    EXPECT_FALSE(
        shot.Has(BRect(panel.left, panel.top, panel.right, lastSlot.top - 2), frontend::kGreen));
    size_t mark = session.Requests().size();
    session.Keys({ kKeyOk });
    EXPECT_EQ(session.RequestsSince(mark), std::vector<std::string> { PlayRequest(fitting + 2) });

    // And back up to the first row, scrolled to the top again.
    session.Keys(std::vector<uint32>(size_t(fitting + 2), kKeyUp));
    EXPECT_EQ(GreenRow(session, fitting), 0);
}

// Indices of the size requests in the log from `from` on.
std::vector<size_t> CountRequestsAt(const std::vector<std::string>& lines, size_t from)
{
    std::vector<size_t> at;
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i] == kCountRequest)
            at.push_back(i);
    return at;
}

size_t PulsesBetween(const std::vector<std::string>& lines, size_t from, size_t to)
{
    return size_t(
        std::count(lines.begin() + long(from), lines.begin() + long(to), kCurrentTitleRequest));
}

TEST(Playlist, TheSizeWatchAsksOnEvery41stPulseAndRebuildsWhenTheSizeDiffers)
{
    FrontEndSession session({ Titles(3) });
    // The first build runs before the window does, so no pulse comes before it.
    const size_t start = session.RequestsSince(0).size();
    auto counts = [&](size_t wanted) {
        EXPECT_TRUE(session.WaitForRequests(
            [&](const auto& lines) { return CountRequestsAt(lines, start).size() >= wanted; }));
        return CountRequestsAt(session.Requests(), start);
    };
    auto requestsBetween = [&](size_t from, size_t to) {
        const auto lines = session.Requests();
        std::vector<std::string> between;
        for (size_t i = from; i < to && i < lines.size(); i++)
            if (lines[i] != kCurrentTitleRequest)
                between.push_back(lines[i]);
        return between;
    };

    // The first check finds 3, not the 0 it started from: its own count,
    // then a rebuild's. The second finds the same size and asks no more.
    auto at = counts(3);
    ASSERT_GE(at.size(), 3u);
    auto lines = session.Requests();
    // The title view and the main menu both pulse; which goes first is the window's business.
    const size_t before = PulsesBetween(lines, start, at[0]);
    EXPECT_TRUE(before == 40 || before == 41) << before << " pulses before the first check";
    EXPECT_EQ(PulsesBetween(lines, at[0], at[2]), 41u);
    EXPECT_EQ(requestsBetween(at[0], at[2]),
        (std::vector<std::string> { kCountRequest, kCountRequest, TitleRequest(0), TitleRequest(1),
            TitleRequest(2) }));

    session.SetTable(Titles(4));
    at = counts(5);
    ASSERT_GE(at.size(), 5u);
    ASSERT_TRUE(session.WaitForRequests([&](const auto& l) {
        return std::find(l.begin() + long(at[4]), l.end(), TitleRequest(3)) != l.end();
    }));
    EXPECT_EQ(PulsesBetween(session.Requests(), at[2], at[3]), 41u);
    EXPECT_EQ(session.RequestsSince(at[2]),
        (std::vector<std::string> { kCountRequest, kCountRequest, kCountRequest, TitleRequest(0),
            TitleRequest(1), TitleRequest(2), TitleRequest(3) }));
}

TEST(Playlist, ARebuildByTheSizeWatchWhileEnteredClearsTheGreenRow)
{
    FrontEndSession session({ Titles(3) });
    session.Keys({ kKeyOk, kKeyOk, kKeyDown });
    EXPECT_EQ(GreenRow(session, 5), 1);
    const size_t mark = session.Requests().size();
    session.SetTable(Titles(4));
    ASSERT_TRUE(session.WaitForRequests([&](const auto& l) {
        return std::find(l.begin() + long(mark), l.end(), TitleRequest(3)) != l.end();
    }));
    session.Settle();
    const Snapshot shot = session.Shot();
    EXPECT_FALSE(shot.Has(PlaylistFrame(session.Frame()), frontend::kGreen));
    EXPECT_TRUE(shot.Has(RowFrame(session.Frame(), 3), frontend::kWhite))
        << "the new row is there, white";
    session.Keys({ kKeyDown });
    EXPECT_EQ(GreenRow(session, 5), 2) << "the selection kept its place";
}

}  // namespace
