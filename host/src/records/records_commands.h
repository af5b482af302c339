#pragma once

#include "app/app_services.h"
#include "bridge/command_table.h"

namespace zelvo::records {

// read_install_sidecar_profile, write_install_sidecar_profile, claim_update_target.
void register_records_commands(bridge::CommandTable& table, app::AppServices& services);

} // namespace zelvo::records
