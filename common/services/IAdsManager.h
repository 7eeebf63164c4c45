#pragma once

namespace Tolvenark::Integration::IronSources {

// Marks the advertising manager.
class IAdsManager {
public:
    virtual ~IAdsManager() = default;
};

} // namespace Tolvenark::Integration::IronSources
