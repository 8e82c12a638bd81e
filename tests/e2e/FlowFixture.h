// A front end, a player on a small playlist file and keys from
// quorvant-remote send, with checks phrased as what a person sees. Used from
// the test thread.
#pragma once

#include "Programs.h"
#include "TextMeasure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

// Titles of clearly different widths, so the title band tells them apart.
inline const std::vector<std::string> kPlaylistTitles
    = { "Naima", "So What", "Round Midnight", "Footprints" };

// The transport bar's labels, in order.
enum Label { kPrev, kPlay, kPause, kStop, kNext, kRemove };

class FlowTest : public ::testing::Test {
protected:
    // Starts a player on titles (auto-advance off) and a headless front end.
    void StartWithPlaylist(const std::vector<std::string>& titles = kPlaylistTitles,
        int width = 1920, int height = 1080);
    void WritePlaylist(const std::vector<std::string>& titles);
    void StartPlayerOnPlaylist();

    // The main menu's first playlist-size check, about 4.1 s after start,
    // rebuilds the rows even when nothing changed, and a rebuild while the
    // playlist is entered shows no green row. Tests that follow the green
    // row wait for that check to pass first.
    void WaitForFirstSizeCheck();

    // Steps of a flow. A fatal failure in a helper only returns from the
    // helper, so once one step has failed every later step does nothing
    // (instead of sending keys to a screen in an unknown state and piling
    // up failures that only echo the first).
    void Send(const std::vector<std::string>& keys);

    // Each waits until the screen shows it, and fails the test otherwise.
    void ExpectHidden();
    void ExpectPlaylistCurrent(size_t rows);   // top level, rows white, none green
    void ExpectTransportCurrent(size_t rows);  // top level, rows dim, labels white
    void ExpectRowSelected(int row, size_t rows);
    void ExpectLabelSelected(Label label);
    void ExpectTitle(const std::string& title);
    void Expect(const std::string& what, const std::function<bool(const ScreenReading&)>& condition,
        std::chrono::milliseconds timeout = 10s);

    QuorvantSystem fSystem;
    std::vector<std::string> fTitles;  // what the title band may show
};

}  // namespace e2e
