#pragma once

#include <stdexcept>
#include <string>

namespace Assets::Common::Scripts::Exceptions {

// Raised where an operation has nothing to run yet, e.g. a button touched before it got its action.
class NotImplementedError : public std::logic_error {
public:
    explicit NotImplementedError(const std::string& what) : std::logic_error(what) {}
};

} // namespace Assets::Common::Scripts::Exceptions
