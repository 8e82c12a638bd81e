// The calling thread's kernel id, cached per thread.
#pragma once

#include <SupportDefs.h>

namespace kit {

thread_id CurrentThreadId();

}  // namespace kit
