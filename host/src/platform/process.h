#pragma once

namespace zelvo::platform {

// Remembers the program's arguments so a restart can start it again the same way.
void remember_process_arguments(int argc, char** argv);

} // namespace zelvo::platform
