#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sdk/gameservices/IGameServicesBackend.h"

namespace Sdk::GameServices {

// The backend a run asks for: the network service at a URL, else the embedded one in the data folder.
class GameServicesBackends {
public:
    // Throws with the reason when the chosen backend cannot start.
    static std::shared_ptr<IGameServicesBackend> Create(const std::optional<std::string>& serviceUrl,
                                                        const std::filesystem::path& dataFolder,
                                                        const std::string& profile);
};

} // namespace Sdk::GameServices
