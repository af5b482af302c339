#pragma once

// The company icon of the installation: company-icon.ico beside the executable, generated once
// from the icon image, put on the main window and pushed onto the program's shortcuts.

#include "brand/image_codec.h"
#include "common/result.h"
#include "platform/shortcut_refresh.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::platform {
class MainWindow;
}

namespace zelvo::brand {

inline constexpr char const* kCompanyIconFileName = "company-icon.ico";
inline constexpr std::array<std::uint32_t, 7> kIconSizes { 16, 24, 32, 48, 64, 128, 256 };

// Seven square images, 16 to 256 pixels, each the whole source stretched with Lanczos-3.
std::string make_company_ico(RgbaImage const& source);

// Decodes a PNG, BMP or ICO file (chosen by extension) and makes the ICO; other formats and
// undecodable files are an error.
Result<std::string> company_ico_from_file(std::filesystem::path const& source);

struct CompanyIconTargets {
    std::optional<std::filesystem::path> install_dir; // the executable's folder
    platform::MainWindow* window { nullptr };
    std::string binary_name;
    std::function<void(platform::ShortcutRefresh)> start_shortcut_refresh;
};

// Writes company-display-name.txt, generates company-icon.ico unless it exists, puts it on the
// window and starts the shortcut refresh. Every step's failure is ignored.
void refresh_company_icon(std::string_view icon_path, std::optional<std::string> const& display_name,
    CompanyIconTargets const& targets);

} // namespace zelvo::brand
