/*
 * Keeps a device's credentials and undelivered scores for one service URL in a JSON file that can
 * hold entries for several. Construction loads the entry for its URL, or makes new credentials and
 * saves them at once. Later changes to the player id or the pending list stay in memory until
 * Save. Save rereads the file and replaces just its own entry, so those of other URLs survive. A
 * damaged document makes loading and saving throw before anything is written.
 */
#include "sdk/gameservices/NetworkClientState.h"

#include "engine/core/AtomicFile.h"
#include "engine/core/ReadFile.h"

#include <cstdint>
#include <random>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Sdk::GameServices {

namespace {

using nlohmann::json;

json ReadDocument(const std::filesystem::path& file) {
    const std::optional<std::string> text = Engine::ReadFile(file);
    // No text becomes an empty object, so a first start looks like a file without services.
    if (!text) return json::object();
    // With exceptions off, a failed parse yields a discarded value, which is not an object and so
    // fails the next test.
    json document = json::parse(*text, nullptr, false);
    if (!document.is_object() || (document.contains("services") && !document["services"].is_object()))
        throw std::runtime_error("Game service state " + file.string() + " is damaged; repair or remove it");
    return document;
}

} // namespace

NetworkClientState::NetworkClientState(std::filesystem::path file, std::string serviceUrl)
    : file(std::move(file)), serviceUrl(std::move(serviceUrl)) {
    // The parameters hide the members of the same name and have been moved from, hence this->
    // throughout the constructor.
    json document = ReadDocument(this->file);
    const json* service = nullptr;
    if (document.contains("services") && document["services"].contains(this->serviceUrl))
        service = &document["services"][this->serviceUrl];
    if (service) {
        // Credentials are required, so at() throws when one is missing; playerId, pending and
        // attempts fall back to defaults. The retry time is not stored and restarts at 0, while
        // the attempt count carries over.
        try {
            deviceId = service->at("deviceId").get<std::string>();
            deviceSecret = service->at("deviceSecret").get<std::string>();
            playerId = service->value("playerId", std::string());
            for (const auto& entry : service->value("pending", json::array()))
                pending.push_back({entry.at("leaderboardId").get<std::string>(), entry.at("value").get<std::int64_t>(),
                                   entry.at("submissionId").get<std::string>(), entry.value("attempts", 0), 0});
        } catch (const json::exception&) {
            throw std::runtime_error("Game service state " + this->file.string() + " is damaged; repair or remove it");
        }
        return;
    }
    deviceId = "d" + RandomHex(16);
    deviceSecret = RandomHex(32);
    // Saving now lets the next start find the same credentials; if it throws, no object exists
    // with unsaved ones.
    Save();
}

std::filesystem::path NetworkClientState::FileFor(const std::filesystem::path& dataFolder,
                                                  const std::string& profileName) {
    // Hex keeps any profile name out of the path's syntax.
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned bytes keep the table index within 0 to 15. "Al" gives 416c and "al" gives 616c, so
    // the names stay apart even where file names ignore case.
    for (unsigned char c : profileName) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0xF]);
    }
    return dataFolder / ("gameservices-network-" + hex + ".json");
}

void NetworkClientState::Save() {
    json document = ReadDocument(file);
    json entries = json::array();
    for (const auto& score : pending)
        entries.push_back({{"leaderboardId", score.LeaderboardId},
                           {"value", score.Value},
                           {"submissionId", score.SubmissionId},
                           {"attempts", score.Attempts}});
    document["services"][serviceUrl] = {
        {"deviceId", deviceId}, {"deviceSecret", deviceSecret}, {"playerId", playerId}, {"pending", entries}};
    // dump throws on text that is not valid UTF-8, which happens before the old file is touched.
    const std::string text = document.dump(2);

    std::filesystem::create_directories(file.parent_path());
    // Owner-only access because the text holds the device secret.
    Engine::AtomicFile::Write(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                              Engine::AtomicFile::OwnerOnly);
}

std::string NetworkClientState::RandomHex(std::size_t bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device source;
    std::string hex;
    hex.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; ++i) {
        // Each draw gives one byte, written as two digits: 0xA7 becomes "a7", so 16 bytes make 32
        // characters.
        const auto byte = static_cast<unsigned>(source() & 0xFF);
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0xF]);
    }
    return hex;
}

} // namespace Sdk::GameServices
