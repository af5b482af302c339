#pragma once

// Process control: the arguments and the installed executable, remembered at start-up, and
// a restart from them.

#include "common/result.h"

namespace zelvo::platform {

// Remembers the program's arguments and the path it was started from, so a restart can start
// it again the same way. Call first thing in main.
void remember_process_arguments(int argc, char** argv);

// Replaces the running process with a fresh start of the executable at the remembered path
// (after an update, that is the new program, not the replaced file this process still runs)
// with the same arguments. Returns only on failure.
Result<void> restart_process();

} // namespace zelvo::platform
