// Copies values out of an sd-bus message into MprisValue trees, within a
// budget, so the mirror decodes plain data and a peer's message can never
// make us reserve more than the budget allows. Of a dictionary with string
// keys only the entries the mirror reads are copied (the track id, title
// and URL, the Player properties, Tracks); the others are left out. A
// variant comes out as the value inside it.
//
// Whichever thread owns the message.
#pragma once

#include "MprisValue.h"

#include <systemd/sd-bus.h>

namespace player {

// Reads the complete value at the message's cursor (and moves past it).
// B_OK; B_NO_MEMORY when it would take more than the budget (which is
// charged as it goes); B_BAD_DATA when sd-bus cannot read it; B_NAME_NOT_FOUND
// at the end of the message or container.
status_t ReadMprisValue(sd_bus_message* message, MprisValue* value, MprisBudget* budget);

// Every value left in the message, as one Array (the arguments of a reply
// or signal, in order).
status_t ReadMprisArguments(sd_bus_message* message, MprisValue* arguments, MprisBudget* budget);

}  // namespace player
