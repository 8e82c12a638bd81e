// The front end on the sdl backend under a real X server: what X shows on
// its screen follows the keys.
#include "FlowFixture.h"
#include "Servers.h"

namespace e2e {
namespace {

class SdlFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        const std::string missing = MissingTools({ "Xvfb", "import" });
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing << " (Debian packages xvfb, imagemagick)";
        fX = std::make_unique<Xvfb>(1280, 720);
        WritePlaylist(kPlaylistTitles);
        StartPlayerOnPlaylist();
        fSystem.StartSdl(fX->Display(), 1280, 720);
    }

    std::unique_ptr<Xvfb> fX;
};

TEST_F(SdlFlowTest, WindowAppearsFollowsTheKeysAndHides)
{
    ExpectHidden();
    Send({ "ok" });
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    ExpectTitle(kPlaylistTitles[0]);
    WaitForFirstSizeCheck();
    Send({ "ok", "down" });
    ExpectRowSelected(1, kPlaylistTitles.size());
    Send({ "cancel", "down", "ok", "down" });
    ExpectLabelSelected(kPlay);
    Send({ "cancel", "cancel" });
    ExpectHidden();
    Send({ "ok" });
    ExpectTransportCurrent(kPlaylistTitles.size());
}

}  // namespace
}  // namespace e2e
