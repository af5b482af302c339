/*
 * Keeps secrets in a map keyed by (target, user), with one mutex held for every call. Each
 * operation checks its refusal before touching the map. Reads are counted even when refused, and
 * remove obeys the write refusal. Passing nullopt to refuse_reads or refuse_writes lifts that
 * refusal.
 */
#include "platform/memory_credential_store.h"

namespace zelvo::platform {

Result<std::optional<std::string>> MemoryCredentialStore::read(std::string_view target, std::string_view user)
{
    std::lock_guard lock(m_mutex);
    // Counted before the refusal check, so refused reads also show in read_count.
    ++m_reads;
    if (m_read_refusal)
        return make_error(*m_read_refusal);
    auto it = m_secrets.find({ std::string(target), std::string(user) });
    // An absent pair is a success with no value, not an error.
    if (it == m_secrets.end())
        return std::optional<std::string> {};
    return std::optional<std::string> { it->second };
}

Result<void> MemoryCredentialStore::write(std::string_view target, std::string_view user, std::string_view secret)
{
    std::lock_guard lock(m_mutex);
    if (m_write_refusal)
        return make_error(*m_write_refusal);
    // Writing the same pair again replaces its secret.
    m_secrets[{ std::string(target), std::string(user) }] = std::string(secret);
    return {};
}

Result<void> MemoryCredentialStore::remove(std::string_view target, std::string_view user)
{
    std::lock_guard lock(m_mutex);
    // Removal counts as a write, so refuse_writes blocks it too.
    if (m_write_refusal)
        return make_error(*m_write_refusal);
    // Removing a pair that is absent still succeeds.
    m_secrets.erase({ std::string(target), std::string(user) });
    return {};
}

void MemoryCredentialStore::refuse_reads(std::optional<std::string> message)
{
    std::lock_guard lock(m_mutex);
    m_read_refusal = std::move(message);
}

void MemoryCredentialStore::refuse_writes(std::optional<std::string> message)
{
    std::lock_guard lock(m_mutex);
    m_write_refusal = std::move(message);
}

std::size_t MemoryCredentialStore::read_count() const
{
    std::lock_guard lock(m_mutex);
    return m_reads;
}

std::size_t MemoryCredentialStore::size() const
{
    std::lock_guard lock(m_mutex);
    return m_secrets.size();
}

} // namespace zelvo::platform
