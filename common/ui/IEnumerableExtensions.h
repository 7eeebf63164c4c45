#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <ranges>

namespace Assets::Common::Scripts::Extensions {

class IEnumerableExtensions {
public:
    IEnumerableExtensions() = delete;

    // One element, every one equally likely; empty for an empty sequence.
    template <std::ranges::forward_range Range>
    static std::optional<std::ranges::range_value_t<Range>> GetRandom(const Range& sequence) {
        const auto count = std::distance(std::ranges::begin(sequence), std::ranges::end(sequence));
        if (count == 0) return std::nullopt;
        // The generator's bits are the same in every standard library; the distributions are not,
        // so the mapping to an index is ours (its bias is far below 2^-50 for any short sequence).
        const auto index = static_cast<std::ptrdiff_t>(Generator()() % static_cast<std::uint64_t>(count));
        return *std::ranges::next(std::ranges::begin(sequence), index);
    }

    // From now on this thread's picks follow `seed`: a scripted run then picks the same on every
    // run and every platform.
    static void Seed(std::uint64_t seed) { Generator().seed(seed); }

private:
    static std::mt19937_64& Generator() {
        thread_local std::mt19937_64 generator{std::random_device{}()};
        return generator;
    }
};

} // namespace Assets::Common::Scripts::Extensions
