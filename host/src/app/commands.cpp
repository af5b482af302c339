#include "app/commands.h"

#include "app/shell_commands.h"

namespace zelvo::app {

void register_all_commands(bridge::CommandTable& table, AppServices& services)
{
    register_shell_commands(table, services);
}

} // namespace zelvo::app
