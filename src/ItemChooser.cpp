/*
 * Routes key codes on two levels: at the top, Up and Down move the current mark and OK enters a
 * panel, which then gets the keys until Cancel. Handled keys end in Redraw, which repaints the
 * markers and calls Highlight on the panels, even when the mark did not move.
 */
#include "ItemChooser.h"

#include "ChoosableItem.h"
#include "FrontEndDefs.h"

#include <QuorvantProtocol.h>
#include <View.h>

using namespace quorvant;

namespace {

constexpr int32 kItemBlockSize = 20;

// A marker stands left of its panel's corner: a triangle pointing right,
// kMarkerSize tall and as long, in units of the layout scale.
constexpr BPoint kMarkerOffset(-20, 14);
constexpr float kMarkerSize = 20;

}  // namespace

TItemChooser::TItemChooser(BView* owner_)
    : owner(owner_), items(kItemBlockSize), current(0), entered(false)
{
}

TItemChooser::~TItemChooser()
{
    items.MakeEmpty();
}

void TItemChooser::AddItem(TChoosableItem* item)
{
    items.AddItem(item);
}

TChoosableItem* TItemChooser::CurrentItem() const
{
    // ItemAt returns null for an index out of range, so an empty chooser has no current item; the
    // OK branch relies on this.
    return static_cast<TChoosableItem*>(items.ItemAt(current));
}

bool TItemChooser::HandleEvent(int32 what)
{
    const int32 cancel = static_cast<int32>(kKeyCancel);
    if (what == cancel && !entered)
        return false;
    if (what == cancel) {
        // Cancel then matches no branch below and falls through to Redraw, which marks the panel
        // just left as current again.
        entered = false;
        CurrentItem()->Activate(false);
    }

    if (entered) {
        CurrentItem()->Process(what);
    } else if (what == static_cast<int32>(kKeyDown)) {
        // With no items there is no last one to stop at: nothing moves.
        if (current < items.CountItems() - 1)
            current++;
    } else if (what == static_cast<int32>(kKeyUp)) {
        if (current > 0)
            current--;
    } else if (what == static_cast<int32>(kKeyOk)) {
        // Entering requires an item, so while entered is true the calls through CurrentItem have a
        // panel to act on.
        if (TChoosableItem* item = CurrentItem()) {
            entered = true;
            item->Activate(true);
        }
    }

    Redraw();
    return true;
}

void TItemChooser::Redraw()
{
    const float scale = frontend::LayoutScale(owner->Frame());
    const float size = kMarkerSize * scale;
    for (int32 i = 0; i < items.CountItems(); i++) {
        auto* item = static_cast<TChoosableItem*>(items.ItemAt(i));
        // At scale 1 a panel at (100, 744) gets a triangle with corners (80, 758), (80, 778) and
        // (100, 768).
        const BPoint p
            = item->Position() + BPoint(kMarkerOffset.x * scale, kMarkerOffset.y * scale);
        if (i == current) {
            owner->SetHighColor(frontend::kGreen);
            if (!entered)
                item->Highlight(true);
        } else {
            owner->SetHighColor(frontend::kBlack);
            item->Highlight(false);
        }
        owner->FillTriangle(p, BPoint(p.x, p.y + size), BPoint(p.x + size, p.y + size / 2),
            B_SOLID_HIGH);
    }
}
