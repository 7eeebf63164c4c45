#pragma once

// One tab of the page plays at a time: the one holding the browser's lock "brevantolmirade-game"
// (Web Locks). Only it loads and writes the data folder and makes the device's identity, so two
// tabs never overwrite each other's save or sign in as two players.
//
// A tab that finds the game open elsewhere shows so, with a button to play here. That button asks
// the owner to hand over (over a BroadcastChannel): the owner saves, stops, shows the same notice
// and lets the lock go, and this tab gets it. An owner that does not answer in HandOverMs (a frozen
// or crashed page) has the lock taken from it; it learns so, and stops without writing again.
// A tab that stopped this way takes the game back by loading the page anew, so it starts from the
// stored folder the other tab left.
// Without Web Locks (a page not served over HTTPS or from localhost) every tab owns the game.

#include <functional>

namespace App {

class TabOwnership {
public:
    static constexpr int HandOverMs = 5000;

    struct Handlers {
        // This tab owns the game now; called once.
        std::function<void()> owned;
        // Another tab asks for the game: stop, save, then call `handOver`.
        std::function<void(std::function<void()> handOver)> yield;
        // The lock was taken from this tab: stop at once and write nothing more.
        std::function<void()> lost;
    };

    // Asks for the game; the handlers are called later, from the browser's event loop. Once.
    static void Claim(Handlers handlers);
};

} // namespace App
