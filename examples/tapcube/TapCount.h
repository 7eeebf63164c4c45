/*
 * Holds the tap count and declares the format that turns it into bytes and back.
 */
#pragma once

#include "common/persistence/RecordFormat.h"

#include <cstdint>

namespace TapCube {

// The stored tap count ("tapcube.data").
struct TapCount {
    std::int32_t Taps = 0;
};

} // namespace TapCube

template <>
struct Assets::Common::Scripts::Serialization::RecordFormat<TapCube::TapCount> {
    static void Write(const TapCube::TapCount& count, std::vector<std::uint8_t>& out);
    // Returns null when the bytes hold a record of another class.
    static std::shared_ptr<TapCube::TapCount> Read(std::span<const std::uint8_t> bytes);
};
