#pragma once

namespace Tolvenark::Integration::IronSources {

// The advertising policy.
class IAdsSettingsProvider {
public:
    virtual ~IAdsSettingsProvider() = default;
    // True: banners hidden and not displayed, interstitials not required.
    virtual bool AdDisabled() const = 0;
};

} // namespace Tolvenark::Integration::IronSources
