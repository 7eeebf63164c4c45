#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Sdk::GameServices {

// What the network backend keeps on disk for one profile: per service URL, the device's credentials
// (made on first start), the player the service last signed them in as, and the score submissions
// not yet delivered. The file is readable by its
// owner only and replaced atomically. Belongs to the backend's worker thread.
class NetworkClientState {
public:
    struct PendingScore {
        std::string LeaderboardId;
        std::int64_t Value = 0;
        std::string SubmissionId;
        int Attempts = 0;
        std::int64_t NextAttemptMs = 0; // wall clock
    };

    // Throws when the file exists but cannot be read as this state: nothing is overwritten then.
    NetworkClientState(std::filesystem::path file, std::string serviceUrl);

    static std::filesystem::path FileFor(const std::filesystem::path& dataFolder, const std::string& profileName);

    const std::string& DeviceId() const { return deviceId; }
    const std::string& DeviceSecret() const { return deviceSecret; }
    // Empty until the first sign-in; the session a start without the network plays on.
    const std::string& PlayerId() const { return playerId; }
    void SetPlayerId(std::string id) { playerId = std::move(id); }
    std::vector<PendingScore>& Pending() { return pending; }
    const std::vector<PendingScore>& Pending() const { return pending; }

    // Throws when the file cannot be written.
    void Save();

    static std::string RandomHex(std::size_t bytes);

private:
    std::filesystem::path file;
    std::string serviceUrl;
    std::string deviceId;
    std::string deviceSecret;
    std::string playerId;
    std::vector<PendingScore> pending;
};

} // namespace Sdk::GameServices
