#pragma once

// The native "save file" dialog. Linux: GTK's file chooser; Windows later: the common dialog.

#include <filesystem>
#include <optional>
#include <string>

namespace zelvo::platform {

struct SaveFileRequest {
    std::string suggested_name;   // shown in the name field
    std::string filter_name;      // the one file-type filter, e.g. "PDF"
    std::string filter_extension; // without the dot, e.g. "pdf"
};

// Opens the dialog modal over the program's window and waits for the user (the event loop
// keeps turning meanwhile). The chosen path, or nothing when the user cancelled.
std::optional<std::filesystem::path> ask_save_path(SaveFileRequest const& request);

} // namespace zelvo::platform
