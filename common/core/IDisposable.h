#pragma once

namespace Assets::Common::Scripts::Contracts {

// Something the registry disposes when its registration is replaced.
class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

} // namespace Assets::Common::Scripts::Contracts
