// The transport bar on the screen and on the wire: its green label, its dim
// and white text, and the request each label's OK sends.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

using namespace frontendtest;
using namespace quorvant;

namespace {

const std::string kTable = "count 2\ntitle 0 One\ntitle 1 Two\ncurrent Now\n";
const std::string kRemove = "PDEL index:Entry:-2 direct:Playlist";

// Shows the window and enters the bar: "prev" is selected.
void EnterBar(FrontEndSession& session)
{
    session.Keys({ kKeyOk, kKeyDown, kKeyOk });
}

// The first request after mark other than the playlist's rebuild.
std::vector<std::string> Commands(const FrontEndSession& session, size_t mark)
{
    std::vector<std::string> commands;
    for (const std::string& line : session.RequestsSince(mark))
        if (line != kCountRequest && line.rfind("PGET ", 0) != 0)
            commands.push_back(line);
    return commands;
}

TEST(PlayerMenu, OkOnEachLabelSendsItsCommandAndKeepsTheSelection)
{
    FrontEndSession session({ kTable });
    EnterBar(session);
    const struct {
        std::vector<uint32> keys;
        std::string command;
    } cases[] = {
        { { kKeyOk }, "801 direct:Player" },
        { { kKeyOk }, "801 direct:Player" },  // the selection did not move
        { { kKeyDown, kKeyOk }, "802 direct:Player" },
        { { kKeyDown, kKeyOk }, "803 direct:Player" },
        { { kKeyDown, kKeyOk }, "804 direct:Player" },
        { { kKeyDown, kKeyOk }, "805 direct:Player" }, { { kKeyDown, kKeyOk }, kRemove },
        { { kKeyDown, kKeyOk }, kRemove },  // Down on "remove" stays there
        { { kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyOk }, "801 direct:Player" },
        { { kKeyDown, kKeyDown, kKeyDown, kKeyCancel, kKeyOk, kKeyOk },
            "801 direct:Player" },  // re-entered on "prev"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const size_t mark = session.Requests().size();
        session.Keys(c.keys);
        EXPECT_EQ(Commands(session, mark), std::vector<std::string> { c.command });
    }
}

TEST(PlayerMenu, KeysInsideTheBarRebuildThePlaylistEveryTime)
{
    FrontEndSession session({ kTable });
    EnterBar(session);
    const size_t mark = session.Requests().size();
    session.Keys({ kKeyDown });
    EXPECT_EQ(session.RequestsSince(mark),
        (std::vector<std::string> { kCountRequest, TitleRequest(0), TitleRequest(1) }));
}

// Which labels show green, white and dim pixels.
struct LabelLook {
    int green = -1;      // the one green label, or -1
    bool white = false;  // text white (else dim)
};

void ExpectLook(FrontEndSession& session, const LabelLook& look)
{
    const Snapshot shot = session.Shot();
    const BRect bar = BarFrame(session.Frame());
    for (int32 label = 0; label < 6; label++) {
        SCOPED_TRACE(label);
        const BRect box = LabelBox(session.Frame(), label);
        EXPECT_EQ(shot.Has(box, frontend::kGreen), label == look.green);
        if (label != look.green) {
            EXPECT_TRUE(shot.Has(box, look.white ? frontend::kWhite : frontend::kDim));
        }
    }
    EXPECT_FALSE(shot.Has(bar, look.white ? frontend::kDim : frontend::kWhite));
}

TEST(PlayerMenu, ShowsTheSelectionInGreenAndThePanelsStateInWhiteOrDim)
{
    FrontEndSession session({ kTable });
    session.Keys({ kKeyOk });
    ExpectLook(session, { -1, false });  // not current
    session.Keys({ kKeyDown });
    ExpectLook(session, { -1, true });  // current at the top level
    session.Keys({ kKeyOk });
    ExpectLook(session, { 0, true });  // entered on "prev"
    session.Keys({ kKeyDown, kKeyDown });
    ExpectLook(session, { 2, true });
    session.Keys({ kKeyCancel });
    ExpectLook(session, { -1, true });  // left: back to plain white
    session.Keys({ kKeyUp });
    ExpectLook(session, { -1, false });
}

}  // namespace
