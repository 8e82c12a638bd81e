// List views: rows, selection, scrolling, and rows drawn on a headless screen.
#include "InterfaceTestSupport.h"

#include <List.h>
#include <ListView.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace interfacetest;

namespace {

constexpr rgb_color kBackground = kBlue;

// A row that fills its frame: green when selected, else its own shade.
class ShadeItem : public BListItem {
public:
    ShadeItem(uint8 shade, int* deleted = nullptr) : fShade(shade), fDeleted(deleted) {}
    // The counter shows whether anyone destroyed a row, so it has to outlive the item.
    ~ShadeItem() override
    {
        if (fDeleted != nullptr)
            ++*fDeleted;
    }

    // The unnamed flag can be ignored because the fill covers the whole frame either way.
    void DrawItem(BView* owner, BRect frame, bool) override
    {
        owner->SetLowColor(IsSelected() ? kGreen : make_color(fShade, fShade, fShade));
        owner->FillRect(frame, B_SOLID_LOW);
        ++draws;
    }

    int draws = 0;

private:
    uint8 fShade;
    int* fDeleted;
};

// Counts the hook's calls, so a test can tell a reported selection change from a call that changed
// nothing.
class CountingList : public BListView {
public:
    explicit CountingList(BRect frame) : BListView(frame, "list") {}
    void SelectionChanged() override { ++changes; }
    int changes = 0;
};

// Rows of the list, owned by the test as a front end would own them.
struct Rows {
    // The shade is the index modulo 200, so in a list of up to 200 rows an unselected row's colour
    // names it: row 49 is (49, 49, 49).
    explicit Rows(int count, int* deleted = nullptr)
    {
        for (int i = 0; i < count; ++i)
            items.push_back(std::make_unique<ShadeItem>(uint8(i % 200), deleted));
    }
    void AddTo(BListView* list)
    {
        // The argument is the block size by which BList grows, not a count; the batch starts
        // empty. It carries plain pointers and is gone on return, while ownership stays with
        // items.
        BList batch(int32(items.size()));
        for (auto& item : items)
            batch.AddItem(item.get());
        list->AddList(&batch);
    }
    std::vector<std::unique_ptr<ShadeItem>> items;
};

// Works out the expected row height from the font alone, without asking the list: ascent, descent
// and leading summed, then rounded up so that rows start on whole pixels.
float RowHeight(float fontSize)
{
    BFont font(be_bold_font);
    font.SetSize(fontSize);
    font_height height;
    font.GetHeight(&height);
    return std::ceil(height.ascent + height.descent + height.leading);
}

}  // namespace

TEST(ListView, AddListAppendsInOrderAndMakeEmptyDeletesNoRow)
{
    int deleted = 0;
    CountingList list(BRect(0, 0, 199, 99));
    Rows first(3, &deleted);
    Rows second(2, &deleted);
    first.AddTo(&list);
    BList batch;
    batch.AddItem(second.items[0].get());
    batch.AddItem(nullptr);  // not a row: skipped
    batch.AddItem(second.items[1].get());
    EXPECT_TRUE(list.AddList(&batch));
    // The null counts here, since BList stores it like any other pointer; only the list view
    // leaves it out.
    EXPECT_EQ(batch.CountItems(), 3) << "the list stays the caller's";
    EXPECT_FALSE(list.AddList(nullptr));

    ASSERT_EQ(list.CountItems(), 5);
    const BListItem* expected[] = { first.items[0].get(), first.items[1].get(),
        first.items[2].get(), second.items[0].get(), second.items[1].get() };
    for (int32 i = 0; i < 5; ++i)
        EXPECT_EQ(list.ItemAt(i), expected[i]) << "row " << i;

    // Row 4 is second.items[1], after the three rows of first. The item outlives its place in the
    // list, so emptying has to clear its selected flag.
    list.Select(4);
    list.MakeEmpty();
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(deleted, 0);
    EXPECT_FALSE(second.items[1]->IsSelected());
}

TEST(ListView, MissingRowsAreIgnored)
{
    CountingList list(BRect(0, 0, 199, 99));
    Rows rows(3);
    rows.AddTo(&list);
    list.Select(1);
    // Taken after row 1 is selected, so any notification from the loop below shows up as a
    // difference.
    const int changes = list.changes;
    // Three rows have the indexes 0 to 2, so 3 is the first one past the end. Selecting a missing
    // row must not drop the selection of row 1 either.
    for (int32 missing : { -1, 3, 4, 1000, -2 }) {
        SCOPED_TRACE(missing);
        list.Select(missing, false);
        list.Deselect(missing);
        list.InvalidateItem(missing);
        EXPECT_EQ(list.ItemAt(missing), nullptr);
        EXPECT_FALSE(list.IsItemSelected(missing));
        EXPECT_FALSE(list.ItemFrame(missing).IsValid());
        EXPECT_EQ(list.RemoveItem(missing), nullptr);
        EXPECT_EQ(list.CurrentSelection(), 1);
    }
    EXPECT_EQ(list.changes, changes);
    EXPECT_EQ(list.CountItems(), 3);
}

TEST(ListView, SelectKeepsOneRowAndReportsOnlyChanges)
{
    CountingList list(BRect(0, 0, 199, 99));
    Rows rows(6);
    rows.AddTo(&list);
    EXPECT_EQ(list.CurrentSelection(), -1);

    list.Select(2, false);
    list.Select(4, false);
    EXPECT_FALSE(rows.items[2]->IsSelected());
    EXPECT_TRUE(rows.items[4]->IsSelected());
    EXPECT_TRUE(list.IsItemSelected(4));
    EXPECT_EQ(list.CurrentSelection(0), 4);
    EXPECT_EQ(list.CurrentSelection(1), -1);
    // Moving from row 2 to row 4 reports once; dropping the old row is not a change of its own.
    EXPECT_EQ(list.changes, 2);

    list.Select(4, false);
    EXPECT_EQ(list.changes, 2) << "selecting the selected row changes nothing";
    list.Select(5, true);
    EXPECT_EQ(list.CurrentSelection(), 5) << "a single-selection list never extends";
    list.DeselectAll();
    EXPECT_EQ(list.CurrentSelection(), -1);
}

TEST(ListView, RowsStackWithTheHeightOfTheListsFont)
{
    CountingList list(BRect(0, 0, 299, 199));
    Rows rows(4);
    for (float size : { 12.0f, 35.0f, 58.3f }) {
        SCOPED_TRACE(size);
        BFont font(be_bold_font);
        font.SetSize(size);
        list.SetFont(&font, B_FONT_ALL);
        // Rows go in during the first pass only. The later sizes change just the font, so the list
        // has to measure again the rows it already holds.
        if (list.IsEmpty())
            rows.AddTo(&list);
        const float height = RowHeight(size);
        for (int32 i = 0; i < 4; ++i) {
            EXPECT_EQ(list.ItemAt(i)->Height(), height);
            // Frames include both edges, so a row ends one pixel before the next begins: at a
            // height of 20, row 1 runs from 20 to 39.
            EXPECT_EQ(list.ItemFrame(i), BRect(0, i * height, 299, (i + 1) * height - 1));
        }
    }
}

TEST(ListView, ScrollToSelectionScrollsTheLeastNeeded)
{
    CountingList list(BRect(0, 0, 299, 199));
    Rows rows(100);
    rows.AddTo(&list);
    const float row = list.ItemAt(0)->Height();
    struct Case {
        int32 select;
        float expectedTop;  // of the bounds after scrolling
    };
    const float view = 199;
    // The order matters, as each case starts from the scroll position the one before left. With
    // rows 20 high, row 50 ends at 1019, so the top becomes 1019 - 199 = 820. Row 49, from 980 to
    // 999, is then in view and nothing moves; row 10 starts at 200, above the view, so the top
    // becomes 200.
    const Case cases[] = {
        { 0, 0 },                     // already in view
        { 50, 51 * row - 1 - view },  // below: its bottom on the view's bottom
        { 49, 51 * row - 1 - view },  // still wholly in view
        { 10, 10 * row },             // above: its top on the view's top
        { 99, 100 * row - 1 - view },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        list.Select(c.select);
        list.ScrollToSelection();
        EXPECT_EQ(list.Bounds().top, c.expectedTop);
        EXPECT_TRUE(list.Bounds().Contains(list.ItemFrame(c.select)));
    }
    list.DeselectAll();
    list.ScrollToSelection();
    EXPECT_EQ(list.Bounds().top, cases[4].expectedTop) << "nothing selected: no scrolling";
}

TEST(ListView, AShorterListScrollsBackToShowItsRows)
{
    CountingList list(BRect(0, 0, 299, 199));
    Rows many(100);
    many.AddTo(&list);
    const float row = list.ItemAt(0)->Height();
    list.Select(90);
    list.ScrollToSelection();
    ASSERT_GT(list.Bounds().top, 0);

    list.MakeEmpty();
    Rows most(80);
    most.AddTo(&list);
    // With rows 20 high, row 90 had put the top at 1620, past the 1600 pixels of 80 rows, so the
    // list moves back just far enough. Had emptying reset the position to 0, the bottom would be
    // 199 here, not 1599.
    EXPECT_EQ(list.Bounds().bottom, 80 * row - 1) << "the last row on the view's bottom";
    list.MakeEmpty();
    Rows few(5);
    few.AddTo(&list);
    EXPECT_EQ(list.Bounds().top, 0);
    // The cast picks the overload that takes an index; a bare 0 could also be a null item pointer.
    list.RemoveItem(int32(0));
    EXPECT_EQ(list.Bounds().top, 0);
}

TEST(ListView, RowsAreDrawnByTheirItemsWithTheSelectedOneBroughtIntoView)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "list rows on screen");
    HeadlessScreen screen(320, 240);
    auto window = MakeWindow(BRect(0, 0, 319, 239));
    auto* list = new CountingList(BRect(20, 30, 299, 229));
    list->SetViewColor(kBackground);
    BFont font(be_bold_font);
    font.SetSize(20);
    list->SetFont(&font, B_FONT_ALL);
    Rows rows(100);
    rows.AddTo(list);
    list->Select(1);
    window->AddChild(list);
    window->Run();
    window->Show();

    const int row = int(RowHeight(20));
    kit::CapturedImage image = Screen(window.get());
    EXPECT_EQ(image.At(25, 30), make_color(0, 0, 0)) << "row 0";
    EXPECT_EQ(image.At(25, 30 + row), kGreen) << "row 1, selected";
    EXPECT_EQ(image.At(299, 30 + 2 * row - 1), kGreen) << "row 1's last pixel";
    EXPECT_EQ(image.At(25, 30 + 2 * row), make_color(2, 2, 2)) << "row 2";
    EXPECT_EQ(image.At(19, 30 + row), make_color(255, 255, 255)) << "left of the list";
    EXPECT_EQ(rows.items[60]->draws, 0) << "rows out of view are not drawn";

    // The window is running now, so the list is changed on its thread, not from the test's.
    OnWindowThread(window.get(), [&] {
        list->Select(50, false);
        list->ScrollToSelection();
        list->InvalidateItem(50);
    });
    image = Screen(window.get());
    // Row 50's bottom now lies on the list's bottom (window row 229).
    EXPECT_EQ(image.At(25, 229), kGreen);
    EXPECT_EQ(image.At(25, 229 - row + 1), kGreen);
    // One pixel above row 50's first line lies row 49, recognised by its own shade.
    EXPECT_EQ(image.At(25, 229 - row), make_color(49, 49, 49));
    // The list spans x 20 to 299, which is 280 pixels. An exact count also proves that no green of
    // the formerly selected row 1 is left.
    EXPECT_EQ(image.Count(kGreen, 20, 30, 299, 229), row * 280);
}
