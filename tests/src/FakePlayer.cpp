/*
 * Stands in for the player application and answers scripting requests for its playlist from a
 * table in a text file. MessageReceived turns each request into one line of text for the observer
 * and the log, lets Answer fill the reply from the table, waits if the table says so, and sends
 * it. The table is read at construction and again on kReload, so a test can edit the file and
 * change the answers while the program runs. What the table lacks is left out of the reply instead
 * of being reported as an error.
 */
#include "FakePlayer.h"

#include <AppDefs.h>
#include <Message.h>
#include <QuorvantProtocol.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace quorvant;

namespace fakeplayer {

namespace {

std::string RestOfLine(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    // Reading the word before leaves the stream at the separating space. Just that one is removed,
    // so further spaces remain part of the title.
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    return rest;
}

// Message codes are often four characters packed high byte first, so 0x50474554 prints as "PGET".
// If a byte is not printable, the whole code is given in decimal: 1 prints as "1".
std::string DescribeWhat(uint32 what)
{
    const char chars[4] = { char(what >> 24), char(what >> 16), char(what >> 8), char(what) };
    if (std::all_of(chars, chars + 4, [](char c) { return c >= 0x20 && c < 0x7f; }))
        return std::string(chars, 4);
    return std::to_string(what);
}

std::string ReadWhole(const std::string& path)
{
    // A file that cannot be opened reads as empty text, which Parse turns into an empty table.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The index of the first specifier when it is an "Entry" index specifier.
std::optional<int32> EntryIndex(BMessage* request)
{
    // The current one is "Playlist"; the entry is the one before it.
    BMessage copy(*request);
    BMessage specifier;
    int32 position = -1;
    int32 form = 0;
    const char* property = nullptr;
    // The order matters: the pop moves from the playlist to the entry, and property is tested for
    // null before a string is built from it. Popping happens on the copy, so the caller's request
    // keeps its specifiers.
    if (copy.PopSpecifier() != B_OK
        || copy.GetCurrentSpecifier(&position, &specifier, &form, &property) != B_OK || position < 0
        || form != B_INDEX_SPECIFIER || property == nullptr
        || std::string(property) != kPropertyEntry)
        return std::nullopt;
    int32 index = 0;
    if (specifier.FindInt32("index", &index) != B_OK)
        return std::nullopt;
    return index;
}

}  // namespace

// Each line is a keyword and its values. Lines with other keywords are skipped, and a later line
// replaces what an earlier one set, so a "title" after "generate" changes a single entry.
Table Table::Parse(const std::string& text)
{
    Table table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "count") {
            int32 n = 0;
            in >> n;
            // The count is kept apart from the titles and need not match them. With no "count"
            // line it stays unset, which differs from a count of 0.
            table.count = n;
        } else if (key == "title") {
            int32 index = 0;
            in >> index;
            table.titles[index] = RestOfLine(in);
        } else if (key == "generate") {
            int32 n = 0;
            in >> n;
            const std::string prefix = RestOfLine(in);
            // Indexes start at 0 but the names at 1: "generate 3 Song" sets titles 0 to 2 to "Song
            // 1", "Song 2" and "Song 3".
            for (int32 i = 0; i < n; i++)
                table.titles[i] = prefix + " " + std::to_string(i + 1);
        } else if (key == "current") {
            table.current = RestOfLine(in);
        } else if (key == "delay") {
            in >> table.delay;
        }
    }
    return table;
}

// Gives the code, then the specifiers in the order they were added. An index specifier for Entry 3
// followed by a direct one for Playlist in a get request gives "PGET index:Entry:3
// direct:Playlist".
std::string Describe(BMessage* request)
{
    // The stack is read from the current (last added) specifier backwards.
    BMessage copy(*request);
    std::vector<std::string> specifiers;
    // The limit of 16 specifiers ends the loop even if popping never reports the end of the stack.
    for (int guard = 0; guard < 16; guard++) {
        BMessage specifier;
        int32 position = -1;
        int32 form = 0;
        const char* property = nullptr;
        if (copy.GetCurrentSpecifier(&position, &specifier, &form, &property) != B_OK
            || position < 0)
            break;
        std::string text = form == B_INDEX_SPECIFIER ? "index:"
            : form == B_DIRECT_SPECIFIER             ? "direct:"
                                                     : "form" + std::to_string(form) + ":";
        text += property ? property : "?";
        int32 index = 0;
        if (form == B_INDEX_SPECIFIER && specifier.FindInt32("index", &index) == B_OK)
            text += ":" + std::to_string(index);
        specifiers.push_back(text);
        if (copy.PopSpecifier() != B_OK)
            break;
    }
    std::string line = DescribeWhat(request->what);
    // They were collected last added first, so walking backwards restores the order of adding.
    for (auto it = specifiers.rbegin(); it != specifiers.rend(); ++it)
        line += " " + *it;
    return line;
}

// The table is read through the member because tablePath has been moved from by then. Members are
// initialised in order of declaration, so fTablePath has to be declared before fTable.
FakePlayer::FakePlayer(std::string tablePath, const std::string& logPath)
    : BApplication(kPlayerSignature),
      fTablePath(std::move(tablePath)),
      fTable(Table::Parse(ReadWhole(fTablePath)))
{
    // Appending keeps the lines of an earlier run with the same log. If the open fails, fLog is
    // null and logging is skipped.
    if (!logPath.empty())
        fLog = std::fopen(logPath.c_str(), "a");
}

FakePlayer::~FakePlayer()
{
    if (fLog != nullptr)
        std::fclose(fLog);
}

void FakePlayer::SetObserver(std::function<void(const std::string&)> observer)
{
    fObserver = std::move(observer);
}

void FakePlayer::MessageReceived(BMessage* message)
{
    if (message->what == kReload) {
        fTable = Table::Parse(ReadWhole(fTablePath));
        // Sent once the new table is in place, so a sender that waits for this reply gets the new
        // answers from then on. Reloads are neither logged nor observed.
        message->SendReply(B_REPLY);
        return;
    }
    const std::string line = Describe(message);
    if (fObserver)
        fObserver(line);
    if (fLog != nullptr) {
        std::fprintf(fLog, "%s\n", line.c_str());
        // Flushed before the reply goes out, so whoever has the reply can already find the request
        // in the log.
        std::fflush(fLog);
    }
    BMessage reply(B_REPLY);
    Answer(message, &reply);
    // The delay is in microseconds and holds up the application's message loop, so requests behind
    // this one wait as well.
    if (fTable.delay > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(fTable.delay));
    message->SendReply(&reply);
}

// Leaves reply without fields when the request is of another kind or the table has no value; the
// caller sends it all the same.
void FakePlayer::Answer(BMessage* request, BMessage* reply) const
{
    if (request->what == B_COUNT_PROPERTIES) {
        if (fTable.count)
            reply->AddInt32(kFieldResult, *fTable.count);
        return;
    }
    if (request->what != B_GET_PROPERTY)
        return;
    const std::optional<int32> index = EntryIndex(request);
    if (!index)
        return;
    // Tested before the titles, so a "title" line with this index has no effect.
    if (*index == kCurrentEntryIndex) {
        if (fTable.current)
            reply->AddString(kFieldTitle, *fTable.current);
        return;
    }
    if (auto found = fTable.titles.find(*index); found != fTable.titles.end())
        reply->AddString(kFieldTitle, found->second);
}

}  // namespace fakeplayer
