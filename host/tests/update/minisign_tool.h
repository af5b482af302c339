#pragma once

// Keys and signatures made by Debian's own minisign tool, so the updater is checked against
// the reference implementation rather than against a signer of our own.

#include "common/base64.h"
#include "common/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace zelvo::testing {

enum class MinisignForm {
    Prehashed,
    Legacy,
};

inline std::string shell_quoted(std::string const& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline void run_or_fail(std::string const& command)
{
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

inline std::string base64_of_text(std::string const& text)
{
    return base64_encode(std::span(reinterpret_cast<std::uint8_t const*>(text.data()), text.size()));
}

// A key pair in `folder`: "<name>.pub" and "<name>.key" (no password).
class MinisignKey {
public:
    MinisignKey(std::filesystem::path folder, std::string name)
        : m_public(folder / (name + ".pub"))
        , m_secret(folder / (name + ".key"))
    {
        run_or_fail("minisign -G -f -W -p " + shell_quoted(m_public.string()) + " -s " + shell_quoted(m_secret.string()));
    }

    // Base64 of the two-line public key file, as the build setting holds it.
    std::string public_key_setting() const { return base64_of_text(read_whole_file(m_public).value()); }

    // The .minisig file of `file`.
    std::string sign(std::filesystem::path const& file, std::string const& trusted_comment, MinisignForm form) const
    {
        auto signature = file.string() + ".minisig";
        run_or_fail(std::string("minisign -S ") + (form == MinisignForm::Legacy ? "-l " : "") + "-s "
            + shell_quoted(m_secret.string()) + " -m " + shell_quoted(file.string()) + " -x " + shell_quoted(signature)
            + " -t " + shell_quoted(trusted_comment));
        return read_whole_file(signature).value();
    }

private:
    std::filesystem::path m_public;
    std::filesystem::path m_secret;
};

} // namespace zelvo::testing
