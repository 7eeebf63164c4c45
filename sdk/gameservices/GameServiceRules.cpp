/*
 * Decides, before a backend does any work, whether a request may go on, and otherwise names the
 * status it is refused with. Nothing is stored here: sign-in, configuration and faults come in as
 * arguments. The saved-game checks reduce their own input rules to one flag and share a helper, so
 * they refuse in the same order; score pages have an order of their own. An injected failure is
 * looked at last, so it replaces only the answer of a request that would have passed.
 */
#include "sdk/gameservices/GameServiceRules.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Sdk::GameServices {

namespace {

// Explicit ranges keep the result independent of the locale. Bytes from 0x80 up match none of
// them, so accented letters in UTF-8 are refused.
bool SavedGameNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

RequestStatus SavedGameRequest(const ClientConfiguration& configuration, bool signedIn, bool validInput,
                               const std::optional<RequestStatus>& injectedFailure) {
    // The first failing test decides: a signed-out call with saved games off gets Unsupported, not
    // AuthenticationError.
    if (!configuration.EnableSavedGames) return RequestStatus::Unsupported;
    if (!signedIn) return RequestStatus::AuthenticationError;
    if (!validInput) return RequestStatus::BadInputError;
    return injectedFailure.value_or(RequestStatus::Success);
}

} // namespace

void GameServiceRules::RequireDisplayName(std::string_view name, std::string_view what) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would
    // count as control characters.
    const bool printable = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
    // The empty test is needed because all_of is true for an empty range. Size counts bytes: 40
    // two-byte letters make 80 and are refused.
    if (name.empty() || name.size() > MaxDisplayNameLength || !printable) {
        throw std::invalid_argument(std::string(what) + " must be 1 to " + std::to_string(MaxDisplayNameLength) +
                                    " printable characters");
    }
}

// Only the length matters here; unlike a saved-game name, an id may hold '/' or spaces.
bool GameServiceRules::ValidLeaderboardId(std::string_view id) {
    return !id.empty() && id.size() <= MaxLeaderboardIdLength;
}

bool GameServiceRules::ValidSavedGameName(std::string_view name) {
    return !name.empty() && name.size() <= MaxSavedGameNameLength &&
           std::all_of(name.begin(), name.end(), SavedGameNameCharacter);
}

RequestStatus GameServiceRules::ScoresRequest(bool signedIn, std::string_view leaderboardId, int rowCount,
                                              LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                                              const std::optional<RequestStatus>& injectedFailure) {
    if (!signedIn) return RequestStatus::AuthenticationError;
    // Both ends are allowed: 1 and 25 rows pass, 0 and 26 are refused.
    if (!ValidLeaderboardId(leaderboardId) || rowCount < 1 || rowCount > MaxRowCount)
        return RequestStatus::BadInputError;
    if (collection != LeaderboardCollection::Public || timeSpan != LeaderboardTimeSpan::AllTime)
        return RequestStatus::Unsupported;
    return injectedFailure.value_or(RequestStatus::Success);
}

RequestStatus GameServiceRules::OpenRequest(const ClientConfiguration& configuration, bool signedIn,
                                            std::string_view filename, const FaultPlan& faults) {
    return SavedGameRequest(configuration, signedIn, ValidSavedGameName(filename), faults.OpenFailure);
}

RequestStatus GameServiceRules::ReadRequest(const ClientConfiguration& configuration, bool signedIn,
                                            const SavedGameMetadata& game, const FaultPlan& faults) {
    // The handle comes back from the caller, so its name is checked again.
    return SavedGameRequest(configuration, signedIn, game.IsOpen && ValidSavedGameName(game.Filename),
                            faults.ReadFailure);
}

RequestStatus GameServiceRules::CommitRequest(const ClientConfiguration& configuration, bool signedIn,
                                              const SavedGameMetadata& game, std::size_t dataBytes,
                                              const FaultPlan& faults) {
    // The size limit is inclusive: 3145728 bytes pass, one more is BadInputError. Empty data
    // passes.
    return SavedGameRequest(configuration, signedIn,
                            game.IsOpen && ValidSavedGameName(game.Filename) && dataBytes <= MaxSavedGameBytes,
                            faults.CommitFailure);
}

std::int64_t GameServiceRules::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::chrono::system_clock::time_point GameServiceRules::FromMs(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

} // namespace Sdk::GameServices
