#include "app/web/ServiceChoice.h"

#include <emscripten.h>

#include <utility>

namespace {

App::ServiceChoice::Found pending;

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brev_service_found(const char* url) {
    if (auto found = std::exchange(pending, nullptr)) found(url ? std::optional<std::string>(url) : std::nullopt);
}

// Only a clear answer changes what is kept: the service's name, or an answer without it below 500.
// No answer (offline, the server gone, 3 s without one) and 5xx (a front whose service is down)
// leave the choice of the last visit.
// clang-format off
EM_JS(void, brev_service_find, (), {
    var key = 'brevantolmirade.gameService';
    var kept = function() {
        try { return localStorage.getItem(key) === 'served'; } catch (e) { return false; }
    };
    var keep = function(served) {
        try {
            if (served) localStorage.setItem(key, 'served');
            else localStorage.removeItem(key);
        } catch (e) {}
        return served;
    };
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = setTimeout(function() { if (controller) controller.abort(); }, 3000);
    // Beside the page: the gamed serves it at its root, and the page's own folder answers for a
    // plain static server (v1/service, no service), which would otherwise log its 404 as an error.
    fetch(new URL('v1/service', location.href), {cache: 'no-store', signal: controller ? controller.signal : undefined})
        .then(function(response) {
            if (response.status >= 500) throw new Error('HTTP ' + response.status);
            if (!response.ok) return false;
            return response.json().then(function(body) {
                return body !== null && typeof body === 'object' && body.service === 'brevantolmirade-gamed';
            }, function() { return false; });
        })
        .then(keep, kept)
        .then(function(served) {
            clearTimeout(timer);
            var url = served ? location.origin : null;
            var at = url === null ? 0 : allocateUTF8(url);
            Module._brev_service_found(at);
            if (at) _free(at);
        });
});
// clang-format on

namespace App {

void ServiceChoice::Find(Found found) {
    pending = std::move(found);
    brev_service_find();
}

} // namespace App
