// The transport bar: six labels ("prev" … "remove") on one line. Entered,
// Down and Up move a green label and OK sends its command to the player.
// Window thread only (construction on the application thread).
#pragma once

#include "ChoosableItem.h"
#include "FrontEndDefs.h"

#include <GraphicsDefs.h>
#include <View.h>

class TPlayerMenu : public BView, public TChoosableItem {
public:
    static constexpr int32 kLabelCount = 6;

    explicit TPlayerMenu(BRect windowFrame);

    // The bar's frame for a window frame; depends on its argument alone.
    static BRect rectify(BRect windowFrame);

    void Draw(BRect updateRect) override;
    // Paints the labels over what is there, without erasing.
    void Redraw();

    void Process(int32 what) override;
    BPoint Position() override;
    void Activate(bool on) override;
    void Highlight(bool on) override;

private:
    void SendTransport(uint32 command);
    void SendRemoveCurrent();

    BPoint position;
    BPoint penStart;  // where the first label starts, in the bar's coordinates
    rgb_color textColor;
    bool active;
    int32 selected;
    char labels[kLabelCount][frontend::kLabelSize];
};
