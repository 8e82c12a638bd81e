// A row drawn by the list view: whatever script its title is in, the line
// reads left to right, so the number stays at the row's left.
#include <FrontEndDefs.h>
#include <PlaylistEntry.h>

#include <Font.h>
#include <ListView.h>
#include <ScreenCapture.h>
#include <TestSupport.h>
#include <TextLayout.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(PlaylistEntryDraw, ARowWithAnArabicTitleKeepsItsNumberAtTheLeft)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(30), "row drawing");
    testsupport::ScopedEnv display("QUORVANT_DISPLAY", "headless");
    testsupport::ScopedEnv screen("QUORVANT_SCREEN", "600x200");
    ASSERT_EQ(init_fonts(), B_OK);
    BFont font(be_bold_font);
    font.SetSize(35);
    const std::string arabic
        = "\xd8\xb9\xd9\x86\xd9\x88\xd8\xa7\xd9\x86 \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a";  // عنوان
                                                                                        // عربي
    kit::TextLayout::ForThisThread().Set(font, arabic);
    // The Arabic text is laid out here only to find out whether the installed fonts have its
    // glyphs. Without them the rows would say nothing about how right-to-left text is placed.
    if (kit::TextLayout::ForThisThread().UnknownGlyphs() != 0)
        GTEST_SKIP() << "no font here draws Arabic (Debian package fonts-dejavu-core has it)";

    // The same number in every row: only the titles differ.
    const std::string overridden = "\xe2\x80\xae" + arabic;  // after U+202E, right-to-left override
    const char* const titles[] = { "Latin", arabic.c_str(), overridden.c_str() };
    const BRect frame(0, 0, 599, 199);
    auto* window = new BWindow(frame, "rows", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    auto* list = new BListView(frame, "list");
    list->SetViewColor(frontend::kBackground);
    list->SetLowColor(frontend::kBackground);
    list->SetFont(&font, B_FONT_ALL);
    TPlaylistEntry rows[] = { { titles[0], 0 }, { titles[1], 0 }, { titles[2], 0 } };
    for (TPlaylistEntry& row : rows) {
        row.Highlight(true);
        list->AddItem(&row);
    }
    window->AddChild(list);
    window->Run();
    window->Show();

    kit::CapturedImage shot;
    ASSERT_EQ(kit::CaptureWindow(window, &shot), B_OK);
    const BRect first = list->ItemFrame(0);
    // The columns compared run from 0 up to this x: 2 pixels of inset plus the width of "  1:" in
    // the font the list was given. The title begins a space further on, so its own glyphs don't
    // count as differences.
    const int numberEnd = int(2 + font.StringWidth("  1:"));
    for (int32 i = 1; i < 3; i++) {
        SCOPED_TRACE(i);
        const BRect row = list->ItemFrame(i);
        // Row 0, with the Latin title, is the reference. Each pixel is compared with the one at
        // the same offset from the top of row 0, so a number moved to the right by the title's
        // direction shows up as differing pixels.
        int differing = 0;
        int ink = 0;
        for (int y = 0; y <= int(first.Height()); y++)
            for (int x = 0; x < numberEnd; x++) {
                const rgb_color here = shot.At(x, int(row.top) + y);
                differing += here != shot.At(x, int(first.top) + y);
                ink += here != frontend::kBackground;
            }
        EXPECT_EQ(differing, 0) << "the row does not start with its number";
        // Two blank areas would match as well, so the number must also have left some ink.
        EXPECT_GT(ink, 50);
    }

    window->Lock();
    // The list holds pointers to entries on this function's stack. They are taken off before the
    // window is torn down, and under its lock because the window's own thread is running by now.
    list->MakeEmpty();
    window->Unlock();
    window->Quit();
    delete window;
}

}  // namespace
