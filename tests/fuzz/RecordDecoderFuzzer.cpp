// libFuzzer target: any bytes either decode to a record or fail with a RecordDecodingError;
// the short path for the game's own form agrees with the full reader; a decoded record writes
// bytes that decode to the same record and write the same bytes again.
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

// The pointer is never read; its type picks the overload, so that Check can call the full reader
// for its T.
std::shared_ptr<GameState> ReadFull(const GameState*, std::span<const std::uint8_t> bytes) {
    return Assets::Scripts::Models::GameRecords::ReadGameState(bytes);
}
std::shared_ptr<GameSettings> ReadFull(const GameSettings*, std::span<const std::uint8_t> bytes) {
    return Assets::Scripts::Models::GameRecords::ReadGameSettings(bytes);
}

// Compares a selection of fields, with bonuses matched by stored class and not by content. The
// sizes are compared first, so the loop may index both lists by i.
bool Same(const GameState& a, const GameState& b) {
    if (a.Version() != b.Version() || a.LastSaveDate != b.LastSaveDate ||
        a.RoomState.AdsWatchedCount != b.RoomState.AdsWatchedCount ||
        a.RoomState.CurrentUsersCount != b.RoomState.CurrentUsersCount ||
        a.RoomState.Bonuses.size() != b.RoomState.Bonuses.size())
        return false;
    for (std::size_t i = 0; i < a.RoomState.Bonuses.size(); ++i)
        if (a.RoomState.Bonuses[i]->StoredClass() != b.RoomState.Bonuses[i]->StoredClass()) return false;
    return true;
}
bool Same(const GameSettings& a, const GameSettings& b) {
    return a.Language == b.Language && a.IsSoundEnabled == b.IsSoundEnabled;
}

// Aborts on a mismatch, which libFuzzer reports as a crash. Only RecordDecodingError counts as a
// normal failure to read; another exception escapes and ends the run too.
template <class T>
void Check(std::span<const std::uint8_t> bytes) {
    std::shared_ptr<T> record, full;
    bool failed = false, fullFailed = false;
    try {
        record = RecordFormat<T>::Read(bytes);
    } catch (const RecordDecodingError&) {
        failed = true;
    }
    try {
        full = ReadFull(static_cast<const T*>(nullptr), bytes);
    } catch (const RecordDecodingError&) {
        fullFailed = true;
    }
    // A null record without an error is accepted as long as both readers give it.
    if (failed != fullFailed || !record != !full || (record && !Same(*record, *full))) std::abort();
    if (!record) return;
    std::vector<std::uint8_t> first, second;
    RecordFormat<T>::Write(*record, first);
    // Outside the try blocks: what Write has just produced must decode, so even a
    // RecordDecodingError ends the run here.
    const std::shared_ptr<T> again = RecordFormat<T>::Read(first);
    if (!again) std::abort();
    RecordFormat<T>::Write(*again, second);
    // The byte comparison also covers written fields that Same leaves out.
    if (first != second || !Same(*record, *again)) std::abort();
}

} // namespace

// The same input is tried as both record types. Rejected bytes are a normal result, so the return
// value is 0 for them too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Check<GameState>(bytes);
    Check<GameSettings>(bytes);
    return 0;
}
