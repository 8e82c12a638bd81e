// The transport bar drawn before the chooser has ever highlighted it.
#include <FrontEndDefs.h>
#include <PlayerMenu.h>

#include <Font.h>
#include <ScreenCapture.h>
#include <TestSupport.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(PlayerMenuDraw, BeforeTheFirstHighlightTheTextIsDim)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(30), "transport bar drawing");
    setenv("QUORVANT_DISPLAY", "headless", 1);
    setenv("QUORVANT_SCREEN", "1152x864", 1);
    ASSERT_EQ(init_fonts(), B_OK);
    const BRect frame(0, 0, 1151, 863);
    auto* window = new BWindow(frame, "bar", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    auto* bar = new TPlayerMenu(frame);
    window->AddChild(bar);
    window->Run();
    window->Show();

    kit::CapturedImage shot;
    ASSERT_EQ(kit::CaptureWindow(window, &shot), B_OK);
    BFont font(be_bold_font);
    font.SetSize(25);
    const BRect box = bar->Frame();
    const float prevEnd = box.left + 7 + font.StringWidth("prev");
    auto count = [&](rgb_color color, float left, float right) {
        return shot.Count(color, int32(left), int32(box.top), int32(right), int32(box.bottom));
    };
    // "prev" is the selected label of a bar not entered: it keeps the view's
    // high colour, white since construction. Everything after it is dim.
    EXPECT_GT(count(frontend::kWhite, box.left, prevEnd), 0);
    EXPECT_GT(count(frontend::kDim, prevEnd + 1, box.right), 0);
    EXPECT_EQ(count(frontend::kWhite, prevEnd + 1, box.right), 0);
    EXPECT_EQ(count(frontend::kGreen, box.left, box.right), 0);

    window->Quit();
    delete window;
}

}  // namespace
