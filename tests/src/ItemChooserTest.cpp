/*
 * Tests how a chooser turns keys into calls on its items. The items here do nothing but write each
 * call to a log shared through the fixture, so a test can compare both the calls and their order.
 * At the top level keys move the marker between items; after OK they go to the chosen item until
 * Cancel leaves it again. The result of HandleEvent is checked as well, since it tells whether the
 * chooser used the key.
 */
#include <ChoosableItem.h>
#include <FrontEndDefs.h>
#include <ItemChooser.h>

#include <Font.h>
#include <QuorvantProtocol.h>
#include <View.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvant;

namespace {

// Cast to int32 once here, because HandleEvent's keys are kept as int32 and KeyName needs
// constants of that type as case labels.
constexpr int32 kUp = int32(kKeyUp);
constexpr int32 kDown = int32(kKeyDown);
constexpr int32 kOk = int32(kKeyOk);
constexpr int32 kCancel = int32(kKeyCancel);
constexpr int32 kOther = int32(FourCC("zzzz"));

std::string KeyName(int32 what)
{
    switch (what) {
    case kUp:
        return "Up";
    case kDown:
        return "Down";
    case kOk:
        return "OK";
    case kCancel:
        return "Cancel";
    default:
        return "other";
    }
}

// Writes each call it gets to a shared log, with the owner's high colour at
// the time of a Highlight (the marker's colour is set before the call).
class RecordingItem : public TChoosableItem {
public:
    RecordingItem(int number, BView* owner, std::vector<std::string>* log)
        : fNumber(number), fOwner(owner), fLog(log)
    {
    }
    virtual ~RecordingItem() = default;

    void Process(int32 what) override { Record("Process(" + KeyName(what) + ")"); }
    // Gives each item a place of its own inside the 400 by 400 owner: item 0 at (100, 50), item 1
    // at (100, 150).
    BPoint Position() override { return BPoint(100, 50 + 100 * fNumber); }
    void Activate(bool on) override { Record(on ? "Activate(on)" : "Activate(off)"); }
    void Highlight(bool on) override
    {
        // Only green is tested for, so any other colour is logged as black.
        const bool green = fOwner->HighColor() == frontend::kGreen;
        Record(
            std::string(on ? "Highlight(on)" : "Highlight(off)") + (green ? " green" : " black"));
    }

private:
    void Record(const std::string& call) { fLog->push_back(std::to_string(fNumber) + ":" + call); }

    int fNumber;
    BView* fOwner;
    std::vector<std::string>* fLog;
};

class ItemChooserTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(init_fonts(), B_OK); }

    BView owner { BRect(0, 0, 400, 400), "owner", B_FOLLOW_NONE, B_WILL_DRAW };
    std::vector<std::string> log;
};

struct KeyCase {
    std::vector<int32> keys;
    bool handled;                        // by the last key
    std::vector<std::string> lastCalls;  // made by the last key
};

TEST_F(ItemChooserTest, KeysMoveEnterAndLeaveWithTwoItems)
{
    // The marker stops at the ends: a second Down repeats the calls of the first. Once an item is
    // entered it gets its own call first and no Highlight, while the other item is still told
    // Highlight(off). So Down, OK, Up gives 1:Process(Up) and then 0:Highlight(off). Cancel at the
    // top level is not handled and makes no calls, whereas inside an item it leaves the item and
    // redraws both markers.
    const KeyCase cases[] = {
        { { kDown }, true, { "0:Highlight(off) black", "1:Highlight(on) green" } },
        { { kDown, kDown }, true, { "0:Highlight(off) black", "1:Highlight(on) green" } },
        { { kUp }, true, { "0:Highlight(on) green", "1:Highlight(off) black" } },
        { { kDown, kUp, kUp }, true, { "0:Highlight(on) green", "1:Highlight(off) black" } },
        { { kCancel }, false, {} },
        { { kOk }, true, { "0:Activate(on)", "1:Highlight(off) black" } },
        { { kOk, kOk }, true, { "0:Process(OK)", "1:Highlight(off) black" } },
        { { kOk, kDown }, true, { "0:Process(Down)", "1:Highlight(off) black" } },
        { { kOk, kCancel }, true,
            { "0:Activate(off)", "0:Highlight(on) green", "1:Highlight(off) black" } },
        { { kOk, kCancel, kCancel }, false, {} },
        { { kDown, kOk, kUp }, true, { "1:Process(Up)", "0:Highlight(off) black" } },
        { { kOther }, true, { "0:Highlight(on) green", "1:Highlight(off) black" } },
        { { kOk, kOther }, true, { "0:Process(other)", "1:Highlight(off) black" } },
    };
    for (const KeyCase& c : cases) {
        std::string trace;
        for (int32 key : c.keys)
            trace += KeyName(key) + " ";
        SCOPED_TRACE(trace);
        log.clear();
        RecordingItem first(0, &owner, &log);
        RecordingItem second(1, &owner, &log);
        TItemChooser chooser(&owner);
        chooser.AddItem(&first);
        chooser.AddItem(&second);
        bool handled = false;
        for (int32 key : c.keys) {
            // Cleared before each key, so only the last key's calls are left to compare.
            log.clear();
            handled = chooser.HandleEvent(key);
        }
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(log, c.lastCalls);
    }
}

TEST_F(ItemChooserTest, RedrawLeavesTheLastMarkersColourSet)
{
    RecordingItem first(0, &owner, &log);
    RecordingItem second(1, &owner, &log);
    TItemChooser chooser(&owner);
    chooser.AddItem(&first);
    chooser.AddItem(&second);
    // Items are drawn in the order they were added, so the second one sets the final colour: black
    // while the first is chosen, green once Down has chosen the second.
    chooser.Redraw();
    EXPECT_EQ(owner.HighColor(), frontend::kBlack);
    chooser.HandleEvent(kDown);
    EXPECT_EQ(owner.HighColor(), frontend::kGreen);
}

TEST_F(ItemChooserTest, WithNoItemsNothingChangesAndNoItemIsAddressed)
{
    TItemChooser chooser(&owner);
    const struct {
        int32 key;
        // Cancel comes back unhandled, so the OK before it did not enter anything.
        bool handled;
    } cases[] = { { kDown, true }, { kDown, true }, { kOk, true }, { kUp, true }, { kOther, true },
        { kCancel, false } };
    for (const auto& c : cases)
        EXPECT_EQ(chooser.HandleEvent(c.key), c.handled) << KeyName(c.key);

    // Still at the top level on the first item once there is one.
    RecordingItem first(0, &owner, &log);
    chooser.AddItem(&first);
    log.clear();
    // An unknown key at the top level only redraws. Highlight(on) for item 0 shows that the two
    // Downs did not move the choice past it, and the lack of a Process call that no item is
    // entered.
    EXPECT_TRUE(chooser.HandleEvent(kOther));
    EXPECT_EQ(log, std::vector<std::string> { "0:Highlight(on) green" });
}

}  // namespace
