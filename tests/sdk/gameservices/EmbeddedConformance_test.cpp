#include "sdk/gameservices/EmbeddedGameServices.h"

#include "sdk/gameservices/GameServicesConformance.h"

namespace {

// Players of one embedded world share its data folder, as profiles on one machine.
class EmbeddedWorld : public Conformance::World {
public:
    std::unique_ptr<Sdk::GameServices::IGameServices> Device(const std::string& profile) override {
        return std::make_unique<Sdk::GameServices::EmbeddedGameServices>(folder.Path(), profile);
    }
};

using Conformance::GameServicesConformance;

INSTANTIATE_TEST_SUITE_P(Embedded, GameServicesConformance, Conformance::BackendOf<EmbeddedWorld>("Embedded"),
                         Conformance::BackendName);

} // namespace
