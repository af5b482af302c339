#pragma once

#include "bridge/command_table.h"

#include <memory>

namespace zelvo::store {
class AppCacheStore;
}

namespace zelvo::commands {

// The encrypted store's values and the catalogue list. `store` is the slot the start-up hook
// fills; it must outlive the table.
void register_store_commands(bridge::CommandTable& table, std::shared_ptr<store::AppCacheStore> const& store);

} // namespace zelvo::commands
