/*
 * Resolves a request in stages: ReadPath unwinds its specifier stack into a Path, the route table
 * is searched for the same command and path, and the handler found there calls the backend and
 * adds any result to the reply. Handlers report failure only by their status; AnswerRequest turns
 * that into an error reply through Refuse. A new request therefore needs a handler and a table
 * row, and a new property must also be added to IsKnownProperty.
 */
#include "RequestTable.h"

#include <QuorvantProtocol.h>

#include <Message.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace player {

namespace {

using namespace quorvant;

// One specifier as the request carries it, outermost first.
struct Step {
    std::string property;
    int32 form = B_NO_SPECIFIER;
    // Stays 0 unless the specifier is an index specifier.
    int32 index = 0;
};

// One specifier as a route expects it.
struct RouteStep {
    const char* property;
    int32 form;
};

// Sizes the step arrays of both Path and Route, so a deeper route needs this raised first.
constexpr size_t kMaxDepth = 2;

struct Path {
    std::array<Step, kMaxDepth> steps;
    size_t depth = 0;
};

// request is read only by handlers whose command carries an argument.
using Handler = status_t (*)(const BMessage& request, PlayerBackend& backend, int32 index,
    BMessage* reply, RequestScratch& scratch);

struct Route {
    uint32 what;
    std::array<RouteStep, kMaxDepth> steps;  // outermost ("Playlist", "Player") first
    // How many steps count. In a one-step route the second has a null property, which must not be
    // compared.
    size_t depth;
    Handler handler;
};

// The away line put into scratch.title is not used here; SourceAway is called for its yes or no.
status_t CountEntries(const BMessage&, PlayerBackend& backend, int32, BMessage* reply,
    RequestScratch& scratch)
{
    // An absent source has nothing to show but the line that says so.
    if (backend.SourceAway(&scratch.title))
        return reply->AddInt32(kFieldResult, 0);
    int32 count = 0;
    const status_t status = backend.Count(&count);
    return status == B_OK ? reply->AddInt32(kFieldResult, count) : status;
}

// While the source is away, the current entry's title is the away line, and any other index is
// refused, which agrees with the count of 0 given by CountEntries.
status_t GetEntryTitle(const BMessage&, PlayerBackend& backend, int32 index, BMessage* reply,
    RequestScratch& scratch)
{
    std::string& title = scratch.title;
    if (backend.SourceAway(&title))
        return index == kCurrentEntryIndex ? reply->AddString(kFieldTitle, title) : B_BAD_INDEX;
    const status_t status
        = index == kCurrentEntryIndex ? backend.CurrentTitle(&title) : backend.Title(index, &title);
    return status == B_OK ? reply->AddString(kFieldTitle, title) : status;
}

status_t PlayEntry(const BMessage&, PlayerBackend& backend, int32 index, BMessage*, RequestScratch&)
{
    return backend.Play(index);
}

status_t RemoveEntry(const BMessage&, PlayerBackend& backend, int32 index, BMessage*,
    RequestScratch&)
{
    // Only the current entry can be removed.
    return index == kCurrentEntryIndex ? backend.RemoveCurrent() : B_BAD_INDEX;
}

// One instance per command gives the table plain function pointers, with no argument to carry
// along.
template <Transport command>
status_t RunTransport(const BMessage&, PlayerBackend& backend, int32, BMessage*, RequestScratch&)
{
    return backend.Command(command);
}

status_t TogglePlayback(const BMessage&, PlayerBackend& backend, int32, BMessage*, RequestScratch&)
{
    return backend.Toggle();
}

status_t ReplyVolume(PlayerBackend& backend, VolumeChange change, int32 set, BMessage* reply)
{
    // Stays -1 when the backend does not report a level; the command then still succeeds, with no
    // volume field in the reply.
    int32 level = -1;
    const status_t status = backend.Volume(change, set, &level);
    if (status != B_OK)
        return status;
    return level >= 0 && level <= kVolumeMax ? reply->AddInt32(kFieldVolume, level) : B_OK;
}

template <VolumeChange change>
status_t ChangeVolume(const BMessage&, PlayerBackend& backend, int32, BMessage* reply,
    RequestScratch&)
{
    return ReplyVolume(backend, change, 0, reply);
}

status_t SetVolume(const BMessage& request, PlayerBackend& backend, int32, BMessage* reply,
    RequestScratch&)
{
    // A missing field and a level out of range are both refused before the backend is called, so
    // 101 is an error here and is not clamped to the maximum.
    int32 level = -1;
    if (request.FindInt32(kFieldVolume, &level) != B_OK || level < 0 || level > kVolumeMax)
        return B_BAD_VALUE;
    return ReplyVolume(backend, VolumeChange::Set, level, reply);
}

constexpr RouteStep kPlaylist { kPropertyPlaylist, B_DIRECT_SPECIFIER };
// Shares its property with kEntry; the form alone tells the whole list from a single entry.
constexpr RouteStep kEntries { kPropertyEntry, B_DIRECT_SPECIFIER };
constexpr RouteStep kEntry { kPropertyEntry, B_INDEX_SPECIFIER };
constexpr RouteStep kPlayer { kPropertyPlayer, B_DIRECT_SPECIFIER };

constexpr Route kRoutes[] = {
    { B_COUNT_PROPERTIES, { kPlaylist, kEntries }, 2, CountEntries },
    { B_GET_PROPERTY, { kPlaylist, kEntry }, 2, GetEntryTitle },
    { B_EXECUTE_PROPERTY, { kPlaylist, kEntry }, 2, PlayEntry },
    { B_DELETE_PROPERTY, { kPlaylist, kEntry }, 2, RemoveEntry },
    { kTransportPrevious, { kPlayer }, 1, RunTransport<Transport::Previous> },
    { kTransportPlay, { kPlayer }, 1, RunTransport<Transport::Play> },
    { kTransportPause, { kPlayer }, 1, RunTransport<Transport::Pause> },
    { kTransportStop, { kPlayer }, 1, RunTransport<Transport::Stop> },
    { kTransportNext, { kPlayer }, 1, RunTransport<Transport::Next> },
    { kTransportToggle, { kPlayer }, 1, TogglePlayback },
    { kVolumeUp, { kPlayer }, 1, ChangeVolume<VolumeChange::Up> },
    { kVolumeDown, { kPlayer }, 1, ChangeVolume<VolumeChange::Down> },
    { kVolumeMute, { kPlayer }, 1, ChangeVolume<VolumeChange::Mute> },
    { kVolumeSet, { kPlayer }, 1, SetVolume },
};

// Decides between two errors: an unknown name gives B_NAME_NOT_FOUND, while a known one in the
// wrong place passes here, matches no route and gives B_BAD_VALUE.
bool IsKnownProperty(const char* property)
{
    for (const char* known : { kPropertyEntry, kPropertyPlaylist, kPropertyPlayer }) {
        if (std::strcmp(property, known) == 0)
            return true;
    }
    return false;
}

// Reads the specifier stack from the current specifier down. B_OK, or why
// the stack cannot be a request of this player.
status_t ReadPath(BMessage& request, Path* path, BMessage* scratch)
{
    if (request.CountSpecifiers() <= 0)
        return B_BAD_VALUE;
    int32 position = 0;
    int32 form = 0;
    const char* property = nullptr;
    // Only an index specifier is copied out, for its index: copies of the
    // others would be thrown away.
    while (request.GetCurrentSpecifier(&position, nullptr, &form, &property) == B_OK
        && position >= 0) {
        // Checked before the step is stored, so a third specifier is refused and never written
        // past the array.
        if (path->depth == kMaxDepth)
            return B_BAD_VALUE;
        if (property == nullptr)
            return B_BAD_VALUE;
        if (!IsKnownProperty(property))
            return B_NAME_NOT_FOUND;
        Step& step = path->steps[path->depth++];
        step.property = property;
        step.form = form;
        if (form == B_INDEX_SPECIFIER
            && (request.GetCurrentSpecifier(&position, scratch) != B_OK
                || scratch->FindInt32("index", &step.index) != B_OK))
            return B_BAD_VALUE;
        // Moves on to the next specifier; without it the loop would read the same one again. If it
        // fails, the steps read so far go to the table as they are.
        if (request.PopSpecifier() != B_OK)
            break;
    }
    // Specifiers can be present and yet none read, when the cursor has already moved past them;
    // that is refused too.
    return path->depth > 0 ? B_OK : B_BAD_VALUE;
}

bool Matches(const Route& route, const Path& path)
{
    // Equal depths come first, so the loop compares only steps that both sides have filled in.
    if (route.depth != path.depth)
        return false;
    for (size_t i = 0; i < path.depth; i++) {
        if (route.steps[i].form != path.steps[i].form
            || path.steps[i].property != route.steps[i].property)
            return false;
    }
    return true;
}

void Refuse(BMessage* reply, uint32 what, status_t status)
{
    // Drops anything a handler added before it failed, leaving the error as the only field.
    reply->MakeEmpty();
    reply->what = what;
    reply->AddInt32(kFieldError, status);
}

}  // namespace

void AnswerRequest(BMessage& request, PlayerBackend& backend, BMessage* reply,
    RequestScratch* scratch)
{
    reply->MakeEmpty();
    reply->what = B_REPLY;

    // Filled only when the caller passes no scratch, so a caller that keeps one does not pay for a
    // new BMessage per request.
    std::optional<RequestScratch> local;
    RequestScratch& own = scratch != nullptr ? *scratch : local.emplace();
    Path path;
    if (const status_t status = ReadPath(request, &path, &own.specifier); status != B_OK) {
        Refuse(reply, B_MESSAGE_NOT_UNDERSTOOD, status);
        return;
    }
    // For example, B_GET_PROPERTY on entry 3 of the playlist has the steps kPropertyPlaylist,
    // direct, and kPropertyEntry, index 3. It passes over the count row, whose command differs,
    // and runs GetEntryTitle with index 3.
    for (const Route& route : kRoutes) {
        if (route.what != request.what || !Matches(route, path))
            continue;
        // The entry is the inner step, hence steps[1]; one-step player commands get 0, which their
        // handlers ignore.
        const int32 index = path.depth == 2 ? path.steps[1].index : 0;
        if (const status_t status = route.handler(request, backend, index, reply, own);
            status != B_OK)
            Refuse(reply, B_REPLY, status);
        return;
    }
    Refuse(reply, B_MESSAGE_NOT_UNDERSTOOD, B_BAD_VALUE);
}

}  // namespace player
