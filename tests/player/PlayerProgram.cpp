/*
 * Starts quorvant-player as a child process and talks to it through BMessenger, turning each
 * answer into a plain Reply. The constructor sends the child's output to files in a private
 * directory, where Stdout and Stderr read it back. WaitUntilServing polls with count requests and
 * should come before the fetch functions, which ask once and do not retry. SendRequest addresses
 * the player by its signature and not by a PlayerProgram, so it reaches whichever player serves
 * the current runtime directory.
 */
#include "PlayerProgram.h"

#include <QuorvantProtocol.h>

#include <Message.h>
#include <Messenger.h>

namespace playertest {

using namespace quorvant;

// Both output paths replace any the caller set; the other spawn options, such as the environment,
// pass through. The process is assigned last because it needs the finished arguments and paths.
PlayerProgram::PlayerProgram(const std::vector<std::string>& arguments,
    testsupport::SpawnOptions options)
{
    std::vector<std::string> argv = { testsupport::BinaryPath("quorvant-player") };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    options.stdoutPath = fDir.File("stdout");
    options.stderrPath = fDir.File("stderr");
    fProcess = testsupport::ChildProcess(argv, options);
}

bool PlayerProgram::WaitUntilServing(std::chrono::milliseconds limit)
{
    return testsupport::WaitUntil(
               [this] {
                   // A child that has exited also ends the wait, so a failed start does not use up
                   // the whole limit; the check after the wait then turns that case into false.
                   return !fProcess.Running()
                       || SendRequest(B_COUNT_PROPERTIES, Target::Entries).sendStatus == B_OK;
               },
               limit)
        && fProcess.Running();
}

std::string PlayerProgram::Stderr() const
{
    return testsupport::ReadFile(fDir.File("stderr"));
}

std::string PlayerProgram::Stdout() const
{
    return testsupport::ReadFile(fDir.File("stdout"));
}

// Specifiers go in from the innermost outwards: the entry first, then the playlist that holds it.
// The index matters for Entry and PlayerAtLevel and is ignored for the other targets.
Reply SendRequest(uint32 what, Target target, int32 index)
{
    BMessage request(what);
    switch (target) {
    case Target::Entry:
        request.AddSpecifier(kPropertyEntry, index);
        request.AddSpecifier(kPropertyPlaylist);
        break;
    case Target::Entries:
        request.AddSpecifier(kPropertyEntry);
        request.AddSpecifier(kPropertyPlaylist);
        break;
    case Target::Player:
        request.AddSpecifier(kPropertyPlayer);
        break;
    case Target::PlayerAtLevel:
        request.AddSpecifier(kPropertyPlayer);
        request.AddInt32(kFieldVolume, index);
        break;
    case Target::PlaylistOnly:
        request.AddSpecifier(kPropertyPlaylist);
        break;
    }
    BMessage answer;
    Reply reply;
    reply.sendStatus = BMessenger(kPlayerSignature).SendMessage(&request, &answer);
    reply.what = answer.what;
    reply.fieldCount = answer.CountNames();
    int32 number = 0;
    // A field that is absent leaves its optional empty, so a test can tell a missing result from a
    // result of 0.
    if (answer.FindInt32(kFieldResult, &number) == B_OK)
        reply.result = number;
    if (answer.FindInt32(kFieldError, &number) == B_OK)
        reply.error = number;
    if (answer.FindInt32(kFieldVolume, &number) == B_OK)
        reply.volume = number;
    std::string title;
    if (answer.FindString(kFieldTitle, &title) == B_OK)
        reply.title = title;
    return reply;
}

std::optional<std::vector<std::string>> FetchPlaylist()
{
    const Reply count = SendRequest(B_COUNT_PROPERTIES, Target::Entries);
    // Tests for presence, not for zero: a count of 0 goes on and gives an empty list.
    if (!count.result)
        return std::nullopt;
    std::vector<std::string> titles;
    // The count and the titles are separate requests, so the playlist can change between them. An
    // entry without a title still takes its place as "<no title>", which keeps the positions of
    // the others.
    for (int32 i = 0; i < *count.result; i++)
        titles.push_back(
            SendRequest(B_GET_PROPERTY, Target::Entry, i).title.value_or("<no title>"));
    return titles;
}

std::optional<std::string> FetchCurrentTitle()
{
    return SendRequest(B_GET_PROPERTY, Target::Entry, kCurrentEntryIndex).title;
}

}  // namespace playertest
