/*
 * Picks the backend once, from the service URL, and returns it behind the common interface, so
 * callers need not know which one they hold.
 */
#include "sdk/gameservices/GameServicesBackends.h"

#include "sdk/gameservices/EmbeddedGameServices.h"
#include "sdk/gameservices/NetworkGameServices.h"

namespace Sdk::GameServices {

std::shared_ptr<IGameServicesBackend> GameServicesBackends::Create(const std::optional<std::string>& serviceUrl,
                                                                   const std::filesystem::path& dataFolder,
                                                                   const std::string& profile) {
    // An empty URL counts as none and selects the embedded backend.
    if (serviceUrl && !serviceUrl->empty())
        return std::make_shared<NetworkGameServices>(*serviceUrl, dataFolder, profile);
    return std::make_shared<EmbeddedGameServices>(dataFolder, profile);
}

} // namespace Sdk::GameServices
