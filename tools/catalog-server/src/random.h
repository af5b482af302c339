#pragma once

// Deterministic pseudo-random numbers for the generator. Standard library distributions
// differ between implementations, so every draw here is computed by hand: the same seed
// gives the same catalogue on every machine.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zelvo::catalog_server {

constexpr std::uint64_t mix64(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

constexpr std::uint64_t hash_text(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return mix64(hash);
}

class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        m_state += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high], both included.
    int range(int low, int high)
    {
        auto span = static_cast<std::uint64_t>(high - low) + 1;
        auto scaled = static_cast<unsigned __int128>(next()) * span;
        return low + static_cast<int>(scaled >> 64);
    }

    std::size_t index(std::size_t size) { return static_cast<std::size_t>(range(0, static_cast<int>(size) - 1)); }

    // True in `per_mille` of 1000 draws.
    bool chance(int per_mille) { return range(0, 999) < per_mille; }

    template<typename T>
    T const& pick(std::span<T const> items)
    {
        return items[index(items.size())];
    }

private:
    std::uint64_t m_state;
};

}
