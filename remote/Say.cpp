#include "Say.h"

#include <cstdio>

namespace remote {

void Say(const std::string& line)
{
    fprintf(stderr, "quorvant-remote: %s\n", line.c_str());
}

}  // namespace remote
