#include "app/commands.h"

#include "app/shell_commands.h"
#include "cache/cache_commands.h"
#include "net/net_commands.h"
#include "records/records_commands.h"
#include "store/store_commands.h"

namespace zelvo::app {

void register_all_commands(bridge::CommandTable& table, AppServices& services)
{
    register_shell_commands(table, services);
    store::register_store_commands(table, services);
    records::register_records_commands(table, services);
    cache::register_cache_commands(table, services);
    net::register_net_commands(table, services);
}

} // namespace zelvo::app
