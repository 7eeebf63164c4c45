#include "sdk/gameservices/NetworkGameServices.h"

#include "sdk/gameservices/GameServicesConformance.h"
#include "server/LocalGameService.h"

namespace {

// Players of one network world share one service; each profile keeps its device credentials in the
// world's data folder, so one profile on two backends is one player on two devices.
class NetworkWorld : public Conformance::World {
public:
    // The service's generic form: no plausibility limits, which belong to the game's configuration.
    NetworkWorld() : service(R"({"boards": {"*": {"limitRise": false}}})") {}

    std::unique_ptr<Sdk::GameServices::IGameServices> Device(const std::string& profile) override {
        return std::make_unique<Sdk::GameServices::NetworkGameServices>(
            "http://127.0.0.1:" + std::to_string(service.Port()), folder.Path(), profile);
    }

private:
    GamedTest::LocalGameService service;
};

using Conformance::GameServicesConformance;

INSTANTIATE_TEST_SUITE_P(Network, GameServicesConformance, Conformance::BackendOf<NetworkWorld>("Network"),
                         Conformance::BackendName);

} // namespace
