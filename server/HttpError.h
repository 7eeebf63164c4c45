#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace Gamed {

// A request that ends with an error status; the message goes to the client as {"error": message}.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& message, nlohmann::json extra = nlohmann::json::object())
        : std::runtime_error(message), status(status), extra(std::move(extra)) {}

    int Status() const { return status; }
    // Further fields merged into the error body, such as the winning copy of a save conflict.
    const nlohmann::json& Extra() const { return extra; }

private:
    int status;
    nlohmann::json extra;
};

} // namespace Gamed
