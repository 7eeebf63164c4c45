// libFuzzer target: any bytes either decode to a record or fail with a RecordDecodingError;
// a decoded record writes bytes that decode to the same record and write the same bytes again.
#include "common/persistence/RecordDecodingError.h"
#include "game/models/GameRecords.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using Assets::Common::Scripts::Serialization::RecordDecodingError;
using Assets::Common::Scripts::Serialization::RecordFormat;
using Assets::Scripts::Models::GameSettings;
using Assets::Scripts::Models::States::GameState;

namespace {

template <class T>
void Check(std::span<const std::uint8_t> bytes) {
    std::shared_ptr<T> record;
    try {
        record = RecordFormat<T>::Read(bytes);
    } catch (const RecordDecodingError&) {
        return;
    }
    if (!record) return;
    std::vector<std::uint8_t> first, second;
    RecordFormat<T>::Write(*record, first);
    const std::shared_ptr<T> again = RecordFormat<T>::Read(first);
    if (!again) std::abort();
    RecordFormat<T>::Write(*again, second);
    if (first != second) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Check<GameState>(bytes);
    Check<GameSettings>(bytes);
    return 0;
}
