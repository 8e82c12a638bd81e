// A stand-in for the player: answers the front end's requests from a table
// and describes every request it gets, one line each, specifiers in the
// order they were added. The table is read from a file at start and again
// on a reload request, so a test can change the playlist under a running
// front end. Application thread only.
#pragma once

#include <Application.h>
#include <SupportDefs.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace fakeplayer {

// Sent (synchronously) by a test after rewriting the table file.
inline constexpr uint32 kReload = FourCC("Rlod");

// What the player holds. A line per fact:
//   count N             reply "result" N to a count (no line: no "result")
//   title I TEXT        entry I's title (an index with no line: no "title")
//   generate N PREFIX   titles "PREFIX 1" … "PREFIX N" for entries 0 … N-1
//   current TEXT        the current entry's title (no line: no "title")
//   delay MICROSECONDS  wait this long before each reply
struct Table {
    std::optional<int32> count;
    std::map<int32, std::string> titles;
    std::optional<std::string> current;
    bigtime_t delay = 0;

    static Table Parse(const std::string& text);
};

// "PGET index:Entry:-2 direct:Playlist", "802 direct:Player", …
std::string Describe(BMessage* request);

class FakePlayer : public BApplication {
public:
    // Log lines go to logPath (flushed per line); an empty path logs nothing.
    FakePlayer(std::string tablePath, const std::string& logPath);
    ~FakePlayer() override;

    // Called with each request's description before it is answered.
    void SetObserver(std::function<void(const std::string&)> observer);

    void MessageReceived(BMessage* message) override;

private:
    void Answer(BMessage* request, BMessage* reply) const;

    std::string fTablePath;
    Table fTable;
    std::FILE* fLog = nullptr;
    std::function<void(const std::string&)> fObserver;
};

}  // namespace fakeplayer
