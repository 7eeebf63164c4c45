#pragma once

// Which board the page plays on. Served by the game service (the gamed names itself at GET
// v1/service beside the page, at its origin's root), it plays on that service's board through the
// network backend, with the origin as the service URL; anything else (a plain static server, which
// serves the build's own v1/service naming no service, an error page in front) gives the embedded
// board. The answer is kept in the browser, so that a visit without the
// network, when the service worker serves the page, starts on the board it played on last time.

#include <functional>
#include <optional>
#include <string>

namespace App {

class ServiceChoice {
public:
    // The service URL, or nothing for the embedded board.
    using Found = std::function<void(std::optional<std::string> serviceUrl)>;

    // `found` is called once, later, from the browser's event loop. One question at a time.
    static void Find(Found found);
};

} // namespace App
