#pragma once

#include "common/core/IInitializable.h"

namespace Assets::Common::Scripts::Contracts {

class IModal : public IInitializable {
public:
    // Starts the window's appearing animation.
    virtual void Show() = 0;
    // Starts the window's closing animation; at its end the window reports to its manager.
    virtual void Close() = 0;
};

// Marks every modal manager.
class IModalManager {
public:
    virtual ~IModalManager() = default;
};

} // namespace Assets::Common::Scripts::Contracts
