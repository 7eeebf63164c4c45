#pragma once

#include "server/LocalGameService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace GamedTest {

// Keep-alive clients, one player each, writing as fast as they are answered: a score rise and a
// commit of the player's save in turn. Every answer is kept with the time its request began, and each
// player's last acknowledged score and save, so a test can check that nothing acknowledged is lost.
class WriteLoad {
public:
    using Clock = std::chrono::steady_clock;

    struct Answer {
        Clock::time_point Start, End;
        int Status = 0;
        bool Score = false;
    };

    // board: a board whose config has "limitRise": false. The players sign in before this returns.
    WriteLoad(const LocalGameService& service, int clients, const std::string& board);
    ~WriteLoad();
    WriteLoad(const WriteLoad&) = delete;
    WriteLoad& operator=(const WriteLoad&) = delete;

    void Start();
    void Stop();
    // Start, then Stop after `duration` of writes.
    void RunFor(std::chrono::milliseconds duration);
    const std::vector<Player>& Players() const { return players; }
    // Answers so far, in no order.
    std::vector<Answer> Answers() const;
    // Checks through the service that each player's board entry and save hold at least what was
    // acknowledged; a write answered 503 may or may not have been applied.
    void ExpectEveryAcknowledgedWriteKept() const;

private:
    struct Acknowledged {
        std::int64_t Score = 0;
        std::int64_t Attempted = 0;
        std::int64_t SaveVersion = 0;
        std::int64_t SavePlayed = 0;
        std::string SaveData;
        std::int64_t Round = 0; // rounds go on across Stop and Start, so played time keeps rising
    };

    void Client(std::size_t index);

    const LocalGameService& service;
    std::string board;
    std::vector<Player> players;
    std::vector<Acknowledged> acknowledged;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping = false;
    mutable std::mutex mutex;
    std::vector<Answer> answers;
};

} // namespace GamedTest
