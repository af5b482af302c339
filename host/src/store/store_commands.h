#pragma once

#include "app/app_services.h"
#include "bridge/command_table.h"

namespace zelvo::store {

// get_app_cache, save_app_cache, delete_app_cache, get_catalog_list, save_catalog_list,
// has_catalog_list, recover_install_profile_from_cache: all on the main thread, all on the
// store the start-up hook opened (services.store).
void register_store_commands(bridge::CommandTable& table, app::AppServices& services);

} // namespace zelvo::store
