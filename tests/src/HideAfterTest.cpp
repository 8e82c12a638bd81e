// --hide-after: the shown window hides by itself after that long without
// a key, and each key starts the count again.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <thread>

using namespace frontendtest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kTable = "count 2\ntitle 0 One\ntitle 1 Two\ncurrent Now\n";

bool Shown(FrontEndSession& session)
{
    const Snapshot shot = session.Shot();
    return shot.At(shot.Width() / 2, shot.Height() / 2) != frontend::kBlack;
}

// How long after start the window was first seen hidden; at most limit.
std::chrono::milliseconds HiddenAfter(FrontEndSession& session, Clock::time_point start,
    std::chrono::milliseconds limit)
{
    while (Clock::now() - start < limit && Shown(session))
        std::this_thread::sleep_for(20ms);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A late check only says the machine was slow; an early one is a fault.
const std::chrono::milliseconds kLate = Patient(300ms);

TEST(HideAfter, ShownWindowHidesAfterThePeriodWithoutAKey)
{
    SessionOptions options { kTable, "640x480" };
    options.frontEndArgs = { "--hide-after", "2" };
    FrontEndSession session(options);
    session.Keys({ quorvant::kKeyOk, quorvant::kKeyOk });  // shown, the playlist entered
    const auto shown = Clock::now();
    ASSERT_TRUE(session.Shot().Has(RowFrame(session.Frame(), 0), frontend::kGreen));
    const auto hidden = HiddenAfter(session, shown, 2000ms + kLate + 1000ms);
    EXPECT_GE(hidden, 1700ms);
    EXPECT_LE(hidden, 2000ms + kLate);
    // Hidden as the viewer's Cancels would leave it: the next OK shows the
    // top level, no row selected.
    session.Keys({ quorvant::kKeyOk });
    const Snapshot shot = session.Shot();
    EXPECT_TRUE(Shown(session));
    EXPECT_FALSE(shot.Has(PlaylistFrame(session.Frame()), frontend::kGreen));
}

TEST(HideAfter, AKeyStartsTheCountAgain)
{
    SessionOptions options { kTable, "640x480" };
    options.frontEndArgs = { "--hide-after=2" };
    FrontEndSession session(options);
    session.Keys({ quorvant::kKeyOk });
    std::this_thread::sleep_for(1500ms);
    session.Keys({ quorvant::kKeyDown });
    const auto key = Clock::now();
    const auto hidden = HiddenAfter(session, key, 2000ms + kLate + 1000ms);
    EXPECT_GE(hidden, 1700ms) << "the count did not start again at the key";
    EXPECT_LE(hidden, 2000ms + kLate);
}

TEST(HideAfter, ZeroNeverHides)
{
    SessionOptions options { kTable, "640x480" };
    options.frontEndArgs = { "--hide-after", "0" };
    FrontEndSession session(options);
    session.Keys({ quorvant::kKeyOk });
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(Shown(session));
}

}  // namespace
