/*
 * Picks a random element by counting the sequence and then stepping to a drawn position, so a
 * range without random access is walked up to twice.
 */
#pragma once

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
        // Both bounds are inclusive: five elements give 0 to 4.
        std::uniform_int_distribution<std::ptrdiff_t> pick(0, static_cast<std::ptrdiff_t>(count) - 1);
        return *std::ranges::next(std::ranges::begin(sequence), pick(Generator()));
    }

private:
    static std::mt19937_64& Generator() {
        // Each thread seeds its own generator at first use, so concurrent calls need no lock.
        thread_local std::mt19937_64 generator{std::random_device{}()};
        return generator;
    }
};

} // namespace Assets::Common::Scripts::Extensions
