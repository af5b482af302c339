#include "app/commands.h"

#include "commands/brand_commands.h"
#include "commands/cache_commands.h"
#include "commands/export_commands.h"
#include "commands/net_commands.h"
#include "commands/records_commands.h"
#include "commands/shell_commands.h"
#include "commands/store_commands.h"
#include "platform/known_folders.h"
#include "platform/save_dialog.h"
#include "platform/shortcut_refresh.h"

namespace zelvo::app {

void register_all_commands(bridge::CommandTable& table, AppServices& services)
{
    auto folders = platform::system_user_folders();
    commands::register_shell_commands(table, services.shell);
    commands::register_store_commands(table, services.store);
    commands::register_records_commands(table, services.install_dir, folders);
    commands::register_cache_commands(table, folders);
    commands::register_brand_commands(table, folders, services.install_dir, services.main_window,
        platform::start_shortcut_refresh);
    commands::register_net_commands(table);
    commands::register_export_commands(table, platform::ask_save_path);
}

} // namespace zelvo::app
