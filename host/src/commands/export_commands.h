#pragma once

#include "bridge/command_table.h"
#include "platform/save_dialog.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace zelvo::commands {

using AskSavePath = std::function<std::optional<std::filesystem::path>(platform::SaveFileRequest const&)>;

// save_pdf: the page's finished PDF catalogue, saved where the user picks in the save dialog.
void register_export_commands(bridge::CommandTable& table, AskSavePath ask_save_path);

} // namespace zelvo::commands
