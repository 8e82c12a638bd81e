// Reading the display settings from the environment's values.
#include <DisplaySettings.h>

#include <gtest/gtest.h>

using kit::display::BackendKind;
using kit::display::DisplayEnvironment;
using kit::display::DisplaySettings;
using kit::display::ParseDisplaySettings;

TEST(DisplaySettings, GoodValuesPickTheBackendAndScreen)
{
    struct Case {
        const char* display;
        const char* screen;
        bool displayServer;
        BackendKind kind;
        int32 width;
        int32 height;
    };
    // The display-server flag decides only when the display is null or empty: the second and third
    // rows get SDL from it, while "headless" with a server and "sdl" without one keep the kind
    // they name. A null or empty screen gives 1920 by 1080. Sides of 1 and 16384 are still
    // accepted.
    const Case cases[] = {
        { nullptr, nullptr, false, BackendKind::kHeadless, 1920, 1080 },
        { nullptr, nullptr, true, BackendKind::kSdl, 1920, 1080 },
        { "", "", true, BackendKind::kSdl, 1920, 1080 },
        { "headless", "1152x864", true, BackendKind::kHeadless, 1152, 864 },
        { "sdl", nullptr, false, BackendKind::kSdl, 1920, 1080 },
        { "headless", "1x1", false, BackendKind::kHeadless, 1, 1 },
        { "headless", "16384x9", false, BackendKind::kHeadless, 16384, 9 },
    };
    // A std::string cannot be built from a null pointer, so unset values get a label in the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " "
            + (c.screen ? c.screen : "(unset)"));
        DisplayEnvironment environment;
        environment.display = c.display;
        environment.screen = c.screen;
        environment.haveDisplayServer = c.displayServer;
        DisplaySettings settings;
        std::string error;
        // Stops the test on a refusal, so the fields below are read only after a successful parse.
        ASSERT_TRUE(ParseDisplaySettings(environment, &settings, &error)) << error;
        EXPECT_EQ(settings.kind, c.kind);
        EXPECT_EQ(settings.screenWidth, c.width);
        EXPECT_EQ(settings.screenHeight, c.height);
    }
}

TEST(DisplaySettings, MalformedValuesAreRefusedWithTheReason)
{
    struct Case {
        const char* display;
        const char* screen;
        const char* mentioned;
    };
    // Names are case-sensitive, so "SDL" fails. A screen is refused for a missing side, a zero, a
    // leading zero, a sign, a space or a third part; 16385 is one past the largest width the other
    // table accepts, and 99999999999 does not fit in 32 bits.
    const Case cases[] = {
        { "x11", nullptr, "QUORVANT_DISPLAY" },
        { "SDL", nullptr, "QUORVANT_DISPLAY" },
        { "headless", "1920", "QUORVANT_SCREEN" },
        { "headless", "1920x", "QUORVANT_SCREEN" },
        { "headless", "x1080", "QUORVANT_SCREEN" },
        { "headless", "0x1080", "QUORVANT_SCREEN" },
        { "headless", "01920x1080", "QUORVANT_SCREEN" },
        { "headless", "-5x10", "QUORVANT_SCREEN" },
        { "headless", "1920x1080x24", "QUORVANT_SCREEN" },
        { "headless", "1920 x 1080", "QUORVANT_SCREEN" },
        { "headless", "16385x100", "QUORVANT_SCREEN" },
        { "headless", "99999999999x1", "QUORVANT_SCREEN" },
    };
    for (const Case& c : cases) {
        // Each row names a display, so only the screen needs a label for null.
        SCOPED_TRACE(std::string(c.display) + " " + (c.screen ? c.screen : "(unset)"));
        DisplayEnvironment environment;
        environment.display = c.display;
        environment.screen = c.screen;
        DisplaySettings settings;
        std::string error;
        EXPECT_FALSE(ParseDisplaySettings(environment, &settings, &error));
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
        // The reason must hold no newline, not even at its end.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}
