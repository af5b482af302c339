#pragma once

// A credential store that lives in memory: for unit tests and benchmarks, which must not
// touch the user's real keyring. Can be told to refuse reads or writes with a given text.

#include "platform/credential_store.h"

#include <map>
#include <mutex>
#include <utility>

namespace zelvo::platform {

class MemoryCredentialStore final : public CredentialStore {
public:
    Result<std::optional<std::string>> read(std::string_view target, std::string_view user) override;
    Result<void> write(std::string_view target, std::string_view user, std::string_view secret) override;
    Result<void> remove(std::string_view target, std::string_view user) override;

    // While set, every read (or write) fails with this text.
    void refuse_reads(std::optional<std::string> message);
    void refuse_writes(std::optional<std::string> message);

    std::size_t read_count() const;
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_secrets;
    std::optional<std::string> m_read_refusal;
    std::optional<std::string> m_write_refusal;
    std::size_t m_reads { 0 };
};

} // namespace zelvo::platform
