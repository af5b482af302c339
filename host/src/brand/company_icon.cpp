#include "brand/company_icon.h"

#include "brand/lanczos.h"
#include "common/file_io.h"
#include "common/utf8.h"
#include "platform/desktop_shell.h"
#include "records/install_records.h"

#include <system_error>

namespace zelvo::brand {

namespace fs = std::filesystem;

namespace {

// Above this, a source is first averaged down by a whole factor: the result is the same to the
// eye at 256 pixels and a 10000-pixel source no longer takes seconds per size.
constexpr std::uint32_t kMaxFilteredSide = 2048;

} // namespace

std::string make_company_ico(RgbaImage const& source)
{
    RgbaImage const* base = &source;
    RgbaImage reduced;
    if (source.width > kMaxFilteredSide || source.height > kMaxFilteredSide) {
        std::uint32_t const fx = (source.width + kMaxFilteredSide - 1) / kMaxFilteredSide;
        std::uint32_t const fy = (source.height + kMaxFilteredSide - 1) / kMaxFilteredSide;
        reduced = reduce_by_box(source, fx, fy);
        base = &reduced;
    }
    std::vector<RgbaImage> images;
    images.reserve(kIconSizes.size());
    for (auto size : kIconSizes)
        images.push_back(resize_lanczos3(*base, size, size));
    return encode_ico(images);
}

Result<std::string> company_ico_from_file(fs::path const& source)
{
    auto format = image_format_for(source);
    if (!format)
        return make_error("unsupported image format");
    auto bytes = TRY(read_whole_file(source));
    auto image = TRY(decode_image(bytes, *format));
    return make_company_ico(image);
}

void refresh_company_icon(std::string_view icon_path, std::optional<std::string> const& display_name,
    CompanyIconTargets const& targets)
{
    if (!targets.install_dir)
        return;
    fs::path const& folder = *targets.install_dir;

    std::string const name = display_name ? std::string(trim_white_space(*display_name)) : std::string();
    if (!name.empty())
        (void)write_file_replacing(folder / records::kDisplayNameFileName, name);

    fs::path const ico = folder / kCompanyIconFileName;
    // An existing ICO is never regenerated: a new image takes effect once that file is removed.
    std::string const source(trim_white_space(icon_path));
    if (!entry_exists(ico, EntryKind::RegularFile) && !source.empty() && entry_exists(fs::path(source), EntryKind::RegularFile)) {
        if (auto generated = company_ico_from_file(fs::path(source)))
            (void)write_file_replacing(ico, *generated);
    }

    if (targets.window && entry_exists(ico, EntryKind::RegularFile))
        (void)targets.window->set_icon_from_file(ico);

    if (targets.start_shortcut_refresh)
        targets.start_shortcut_refresh(platform::ShortcutRefresh { folder, targets.binary_name, name });
}

} // namespace zelvo::brand
