// The view tree and its coordinates, without a window.
#include <View.h>

#include <gtest/gtest.h>

namespace {

// Counts its own destruction, to see who deletes whom.
class CountedView : public BView {
public:
    CountedView(BRect frame, int* deleted)
        : BView(frame, "counted", B_FOLLOW_NONE, 0), fDeleted(deleted)
    {
    }
    // Runs for views deleted through a BView pointer as well, since the base destructor is
    // virtual. That is how a parent's deletion of its children gets counted.
    ~CountedView() override { ++*fDeleted; }

private:
    // Borrowed from the test; the counter has to outlive each view that points to it, because the
    // destructor writes through it.
    int* fDeleted;
};

}  // namespace

TEST(ViewTree, FrameBoundsAndConversionsFollowFramesAndScrolling)
{
    // On the stack, while the child is on the heap: a parent deletes the children it still has, so
    // a child must not be a local variable here.
    BView outer(BRect(100, 50, 499, 349), "outer", B_FOLLOW_NONE, 0);
    auto* inner = new BView(BRect(10.5f, 20, 59.5f, 69), "inner", B_FOLLOW_NONE, 0);
    outer.AddChild(inner);
    outer.ScrollTo(BPoint(0, 15));

    EXPECT_EQ(inner->Frame(), BRect(10.5f, 20, 59.5f, 69));
    EXPECT_EQ(inner->Bounds(), BRect(0, 0, 49, 49));
    EXPECT_EQ(outer.Bounds(), BRect(0, 15, 399, 314));
    EXPECT_EQ(inner->Parent(), &outer);
    EXPECT_EQ(inner->Window(), nullptr);

    // One point seen from three places. Going to the parent adds the inner frame's left top; going
    // to the window also subtracts the outer view's scrolling and adds its frame. For (0, 0) this
    // gives (10.5, 20), then 10.5 + 100 = 110.5 and 20 - 15 + 50 = 55.
    struct Case {
        BPoint inInner;
        BPoint inOuter;
        BPoint inWindow;
    };
    const Case cases[] = {
        { { 0, 0 }, { 10.5f, 20 }, { 110.5f, 55 } },
        { { 49, 49 }, { 59.5f, 69 }, { 159.5f, 104 } },
        { { -10.5f, -20 }, { 0, 0 }, { 100, 35 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inner->ConvertToParent(c.inInner), c.inOuter);
        EXPECT_EQ(inner->ConvertFromParent(c.inOuter), c.inInner);
        EXPECT_EQ(inner->ConvertToWindow(c.inInner), c.inWindow);
    }
    EXPECT_EQ(inner->ConvertToWindow(BRect(0, 0, 49, 49)), BRect(110.5f, 55, 159.5f, 104));
}

TEST(ViewTree, ParentDeletesItsChildrenAndRemovedChildrenStayAlive)
{
    int deleted = 0;
    auto* parent = new CountedView(BRect(0, 0, 99, 99), &deleted);
    auto* kept = new CountedView(BRect(0, 0, 9, 9), &deleted);
    auto* first = new CountedView(BRect(0, 0, 9, 9), &deleted);
    auto* second = new CountedView(BRect(0, 0, 9, 9), &deleted);
    parent->AddChild(second);
    // The second argument is the child to insert before, so first ends up ahead of second although
    // it was added later.
    parent->AddChild(first, second);
    parent->AddChild(kept);
    parent->AddChild(kept);  // already a child: no second entry
    ASSERT_EQ(parent->CountChildren(), 3);
    EXPECT_EQ(parent->ChildAt(0), first);
    EXPECT_EQ(parent->ChildAt(1), second);
    EXPECT_EQ(parent->ChildAt(3), nullptr);
    EXPECT_EQ(parent->ChildAt(-1), nullptr);

    // Removal hands the view back to the caller. Deleting the parent then accounts for three
    // destructions, itself, first and second, and the fourth comes from the explicit delete of
    // kept.
    EXPECT_TRUE(parent->RemoveChild(kept));
    EXPECT_FALSE(parent->RemoveChild(kept));
    EXPECT_EQ(kept->Parent(), nullptr);
    delete parent;
    EXPECT_EQ(deleted, 3);
    delete kept;
    EXPECT_EQ(deleted, 4);
}

TEST(ViewTree, DeletedChildLeavesItsParent)
{
    BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
    auto* child = new BView(BRect(0, 0, 9, 9), "child", B_FOLLOW_NONE, 0);
    parent.AddChild(child);
    // The child must take itself off the parent's list, or the parent's own destructor would
    // delete it a second time at the end of the test.
    delete child;
    EXPECT_EQ(parent.CountChildren(), 0);
}

TEST(ViewTree, SetFontTakesWhatTheMaskNames)
{
    BView view(BRect(0, 0, 99, 99), "view", B_FOLLOW_NONE, 0);
    BFont big(be_bold_font);
    big.SetSize(40);
    view.SetFont(&big, B_FONT_SIZE);
    BFont seen;
    view.GetFont(&seen);
    EXPECT_EQ(seen.Size(), 40);

    BFont small(be_bold_font);
    small.SetSize(8);
    // The mask leaves out the size, so the 8 in small is ignored and the view stays at 40 until
    // B_FONT_ALL copies everything.
    view.SetFont(&small, B_FONT_FAMILY_AND_STYLE);
    view.GetFont(&seen);
    EXPECT_EQ(seen.Size(), 40);
    view.SetFont(&small, B_FONT_ALL);
    view.GetFont(&seen);
    EXPECT_EQ(seen, small);
    EXPECT_FLOAT_EQ(view.StringWidth("prev"), small.StringWidth("prev"));
}

TEST(ViewTree, DrawingWithoutAWindowStillMovesThePen)
{
    BView view(BRect(0, 0, 99, 99), "view", B_FOLLOW_NONE, 0);
    view.MovePenTo(5, 30);
    view.DrawString("play");
    view.FillRect(BRect(0, 0, 10, 10));
    view.FillTriangle(BPoint(0, 0), BPoint(0, 5), BPoint(5, 2));
    // Only DrawString moves the pen, by the string's width in the view's font; the two fills leave
    // it where it was.
    EXPECT_EQ(view.PenLocation(), BPoint(5 + view.StringWidth("play"), 30));
    // A length of 0 draws none of the three characters, so the pen stays put.
    view.DrawString("abc", 0);
    EXPECT_EQ(view.PenLocation(), BPoint(5 + view.StringWidth("play"), 30));
}
