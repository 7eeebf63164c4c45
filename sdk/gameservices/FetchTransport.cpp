/*
 * Sends each request through the page's fetch and brings the answer back to a C++ callback. Start
 * files the callback in a global map under a fresh id and hands JavaScript that id, which comes
 * back through brev_fetch_answered with the status and body. That function takes the entry out of
 * the map before running the callback, so each callback runs at most once. Destroying a transport
 * removes its own entries, and answers that arrive later find nothing to call.
 */
#include "sdk/gameservices/FetchTransport.h"

#if defined(__EMSCRIPTEN__)

#include <emscripten.h>

#include <map>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"

namespace {

struct InFlight {
    std::uint64_t owner;
    Sdk::GameServices::NetworkTransport::Answered answered;
};

std::map<int, InFlight> inFlight;
int nextRequest = 1;
std::uint64_t nextOwner = 1;

} // namespace

// Status 0 stands for no answer: no network, a refused connection, the timeout.
// clang-format off
EM_JS(void, brev_fetch_start, (int id, const char* method, const char* url, const char* token, const char* body,
                               int timeoutMs), {
    var init = {method: UTF8ToString(method), headers: {}, cache: 'no-store', credentials: 'same-origin'};
    var text = UTF8ToString(body);
    if (text.length) {
        init.body = text;
        init.headers['Content-Type'] = 'application/json';
    }
    var bearer = UTF8ToString(token);
    if (bearer.length) init.headers['Authorization'] = 'Bearer ' + bearer;
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    if (controller) init.signal = controller.signal;
    var done = false;
    var answer = function(status, reply) {
        // A timeout aborts the fetch, and the rejection that follows calls answer again; only the
        // first call may reach C++.
        if (done) return;
        done = true;
        clearTimeout(timer);
        // lengthBytesUTF8 leaves out the terminating zero, so a two-byte reply needs 2 + 1 = 3
        // bytes.
        var bytes = lengthBytesUTF8(reply) + 1;
        var at = _malloc(bytes);
        stringToUTF8(reply, at, bytes);
        try {
            Module._brev_fetch_answered(id, status, at);
        } finally {
            _free(at);
        }
    };
    var timer = setTimeout(function() {
        if (controller) controller.abort();
        answer(0, "");
    }, timeoutMs);
    fetch(UTF8ToString(url), init).then(function(response) {
        return response.text().then(function(reply) { return [response.status, reply]; });
    }).then(function(got) { answer(got[0], got[1]); }, function() { answer(0, ""); });
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void brev_fetch_answered(int id, int status, const char* body) {
    auto entry = inFlight.find(id);
    if (entry == inFlight.end()) return; // its transport is gone
    auto answered = std::move(entry->second.answered);
    // The entry goes before the callback runs, so the callback may start another request or
    // destroy its transport without disturbing this one.
    inFlight.erase(entry);
    // Nothing may be thrown back into the page's event loop.
    try {
        answered({status, body ? body : ""});
    } catch (const std::exception& error) {
        Engine::Log::Exception(std::string("Game service answer failed: ") + error.what());
    } catch (...) {
        Engine::Log::Exception("Game service answer failed");
    }
}

namespace Sdk::GameServices {

FetchTransport::FetchTransport(std::string url, std::chrono::milliseconds timeout)
    : timeout(timeout), owner(nextOwner++) {
    const ServiceUrl parts = ServiceUrl::Parse(url);
    baseUrl = parts.Origin + parts.Prefix;
}

FetchTransport::~FetchTransport() {
    // The fetches themselves run on; their callbacks are destroyed without being called.
    std::erase_if(inFlight, [this](const auto& entry) { return entry.second.owner == owner; });
}

void FetchTransport::Start(const NetworkRequest& request, Answered answered) {
    const int id = nextRequest++;
    inFlight.emplace(id, InFlight{owner, std::move(answered)});
    const std::string url = baseUrl + request.Path;
    // The script turns these pointers into its own strings before returning, so they need to stay
    // valid only during this call.
    brev_fetch_start(id, request.Method.c_str(), url.c_str(), request.BearerToken.c_str(), request.Body.c_str(),
                     static_cast<int>(timeout.count()));
}

} // namespace Sdk::GameServices

#endif
