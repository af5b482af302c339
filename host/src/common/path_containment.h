#pragma once

#include <filesystem>

namespace zelvo {

// Whether `target` is `root` or lies below it, compared component by component ("/a/bc" is
// not inside "/a/b"). Both paths must already be canonical: this test resolves nothing.
bool lies_within(std::filesystem::path const& root, std::filesystem::path const& target);

} // namespace zelvo
