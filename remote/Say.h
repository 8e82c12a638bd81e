// Where the remote's long-running sources say what happens to them: one
// line on stderr with the program's name first. Any thread.
#pragma once

#include <string>

namespace remote {

void Say(const std::string& line);

}  // namespace remote
