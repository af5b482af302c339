#pragma once

// The file cache of pictures the page shows offline: one root folder in the local data folder,
// addressed by relative paths. Nothing is held between calls; there is no index or expiry.

#include "common/result.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::cache {

inline constexpr char const* kNotInCacheMessage = "Arquivo não encontrado no cache.";
inline constexpr char const* kLocalDataUnavailableMessage = "could not determine the local data folder";

// <local data folder>/com.zelvonet.desktop (not created here); an error without that folder.
Result<std::filesystem::path> cache_root(std::optional<std::filesystem::path> const& local_data_dir);

// Each returns the written or found file's path text as the page receives it.
Result<std::string> save_cache_file(std::filesystem::path const& root, std::string_view relative, std::string_view bytes);
Result<bool> cache_file_exists(std::filesystem::path const& root, std::string_view relative);
Result<std::string> get_cache_file_path(std::filesystem::path const& root, std::string_view relative);
// The first of base + extension (extensions carry their dot) that exists, or nothing.
Result<std::optional<std::string>> resolve_cache_file(std::filesystem::path const& root, std::string_view base,
    std::vector<std::string> const& extensions);
// Deletes the root with everything below it (brand folders too) and creates it again.
Result<void> clear_asset_cache(std::filesystem::path const& root);

// Downloads `url` and stores the body at `relative` once it has fully arrived with a 2xx
// status; any failure (a stop request too) leaves an older file there untouched.
Result<std::string> download_cache_file(std::filesystem::path const& root, std::string const& url,
    std::string_view relative, std::chrono::milliseconds time_limit, std::stop_token stop = {});

} // namespace zelvo::cache
