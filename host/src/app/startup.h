#pragma once

#include "app/app_services.h"
#include "common/result.h"

namespace zelvo::app {

// The program: start-up sequence, start-up hook, event loop. Returns the process exit code.
int run_program(int argc, char** argv);

// The start-up hook: runs once, after the window exists (hidden) and before it is shown.
// A failure ends start-up; the caller prints the text and exits.
Result<void> run_startup_hook(AppServices& services);

} // namespace zelvo::app
