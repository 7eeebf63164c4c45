#include "app/web/TabOwnership.h"

#include <emscripten.h>

#include <utility>

namespace {

App::TabOwnership::Handlers handlers;

} // namespace

EM_JS(void, brev_tab_release, (), { Module.brevTab.handOver(); });

extern "C" EMSCRIPTEN_KEEPALIVE void brev_tab_owned() {
    if (auto owned = std::exchange(handlers.owned, nullptr)) owned();
}

extern "C" EMSCRIPTEN_KEEPALIVE void brev_tab_yield() {
    if (handlers.yield) handlers.yield([] { brev_tab_release(); });
}

extern "C" EMSCRIPTEN_KEEPALIVE void brev_tab_lost() {
    if (handlers.lost) handlers.lost();
}

// Module.brevTab: `held` while this tab has the lock, `ran` once it had it (its game then cannot
// start again in this page), `release` lets the lock go.
// clang-format off
EM_JS(void, brev_tab_claim, (int handOverMs), {
    var name = 'brevantolmirade-game';
    var again = 'brevantolmirade.playHere';
    var page = window.brevantolmirade;
    var tab = Module.brevTab = {held: false, ran: false, yielding: false, release: null};
    var owned = function() {
        tab.ran = true;
        page.hideNotice('elsewhere');
        Module._brev_tab_owned();
    };
    if (!navigator.locks) {
        tab.held = true;
        return owned();
    }
    var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(name) : null;
    var elsewhere, takeOver;
    // Resolves true once granted (the lock is then held until tab.release()), false when not.
    var request = function(options) {
        return new Promise(function(granted) {
            var mine = false;
            navigator.locks.request(name, options, function(lock) {
                if (!lock) return granted(false);
                mine = true;
                tab.held = true;
                granted(true);
                return new Promise(function(release) { tab.release = release; });
            }).catch(function() {
                // Taken by a tab that could not wait; or a queued request of ours given up.
                if (mine && tab.held) {
                    tab.held = false;
                    Module._brev_tab_lost();
                    elsewhere();
                }
                granted(false);
            });
        });
    };
    elsewhere = function() {
        page.showNotice('elsewhere', 'Page.OpenElsewhere', 'Page.PlayHere', function() {
            if (!tab.ran) return takeOver();
            try { sessionStorage.setItem(again, '1'); } catch (e) {}
            location.reload();
        });
    };
    takeOver = function() {
        page.showNotice('elsewhere', 'Page.OpenElsewhere');
        var waiting = new AbortController();
        var timer = setTimeout(function() {
            if (tab.held) return;
            waiting.abort();
            request({steal: true}).then(function(ok) { if (ok) owned(); });
        }, handOverMs);
        request({signal: waiting.signal}).then(function(ok) {
            if (!ok) return;
            clearTimeout(timer);
            owned();
        });
        if (channel) channel.postMessage('hand-over');
    };
    tab.handOver = function() {
        tab.held = false;
        tab.yielding = false;
        if (tab.release) tab.release();
        tab.release = null;
        elsewhere();
    };
    if (channel) {
        channel.onmessage = function(event) {
            if (event.data !== 'hand-over' || !tab.held || tab.yielding) return;
            tab.yielding = true;
            Module._brev_tab_yield();
        };
    }
    var wanted = false;
    try {
        wanted = sessionStorage.getItem(again) === '1';
        sessionStorage.removeItem(again);
    } catch (e) {}
    if (wanted) return takeOver();
    // A page being reloaded may not have let its lock go yet: a few more tries before the notice.
    var first = function(tries) {
        request({ifAvailable: true}).then(function(ok) {
            if (ok) return owned();
            if (tries > 0) return setTimeout(function() { first(tries - 1); }, 250);
            elsewhere();
        });
    };
    first(4);
});
// clang-format on

namespace App {

void TabOwnership::Claim(Handlers given) {
    handlers = std::move(given);
    brev_tab_claim(HandOverMs);
}

} // namespace App
