#pragma once

namespace Assets::Common::Scripts::Contracts {

class IBackButtonListener {
public:
    virtual ~IBackButtonListener() = default;
    // True when the listener consumed the back key.
    virtual bool ProcessBackButton() = 0;
};

} // namespace Assets::Common::Scripts::Contracts
