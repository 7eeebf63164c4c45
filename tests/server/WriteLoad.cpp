/*
 * Puts a service under steady write load and then checks that it kept what it acknowledged. The
 * constructor signs in the players, Start gives each one a thread running Client, and Stop ends
 * and joins those threads. The threads share the answers list under the mutex, while each player's
 * acknowledged entry is written without a lock by that player's thread alone. The final check
 * reads those entries unlocked too, so it belongs after Stop.
 */
#include "server/WriteLoad.h"

#include "server/Base64.h"

#include <gtest/gtest.h>

namespace GamedTest {

namespace {

std::string SaveData(std::size_t player, std::int64_t round) {
    return "player " + std::to_string(player) + " round " + std::to_string(round);
}

} // namespace

WriteLoad::WriteLoad(const LocalGameService& service, int clients, const std::string& board)
    : service(service), board(board), acknowledged(static_cast<std::size_t>(clients)) {
    auto client = service.Client();
    for (int i = 0; i < clients; ++i)
        players.push_back(SignIn(*client, "load-device-" + std::to_string(i), "Load " + std::to_string(i)));
}

WriteLoad::~WriteLoad() { Stop(); }

void WriteLoad::Start() {
    // Reset before the first thread starts, or the clients of a second run would see the old flag
    // and leave at once.
    stopping = false;
    for (std::size_t i = 0; i < players.size(); ++i) threads.emplace_back([this, i] { Client(i); });
}

void WriteLoad::Stop() {
    stopping = true;
    for (auto& thread : threads) thread.join();
    // Emptying the list lets the destructor call Stop again after an explicit Stop: joining a
    // thread twice would throw.
    threads.clear();
}

void WriteLoad::RunFor(std::chrono::milliseconds duration) {
    Start();
    std::this_thread::sleep_for(duration);
    Stop();
}

std::vector<WriteLoad::Answer> WriteLoad::Answers() const {
    std::lock_guard lock(mutex);
    return answers;
}

void WriteLoad::Client(std::size_t index) {
    auto client = service.Client();
    const Player& player = players[index];
    Acknowledged& mine = acknowledged[index];
    const std::string scores = "/v1/leaderboards/" + board + "/scores";
    while (!stopping) {
        std::int64_t round = ++mine.Round;
        // Rounds start at 1, so odd rounds submit a score and even ones commit a save.
        bool score = round % 2 == 1;
        auto start = Clock::now();
        int status = 0; // no answer at all
        try {
            if (score) {
                // Raised before the request goes out, so a write that gets no answer still counts
                // towards the upper bound. Rounds 1, 3 and 5 send 2, 4 and 6.
                std::int64_t value = mine.Attempted += 2;
                status = Call(*client, "POST", scores, player.Token,
                              {{"value", value}, {"submissionId", "s" + std::to_string(round)}})
                             .Status;
                if (status == 200) mine.Score = value;
            } else {
                std::string data = Gamed::Base64::Encode(SaveData(index, round));
                Reply reply = Call(*client, "PUT", "/v1/saves/slot", player.Token,
                                   {{"data", data}, {"playedTimeMs", round * 1000}, {"version", mine.SaveVersion}});
                status = reply.Status;
                if (status == 200) {
                    mine.SaveVersion = reply.Body["version"];
                    mine.SavePlayed = round * 1000;
                    mine.SaveData = data;
                }
            }
        } catch (const std::exception&) {}
        // Taken only after the request, so clients do not wait for each other's calls.
        std::lock_guard lock(mutex);
        answers.push_back({start, Clock::now(), status, score});
    }
}

void WriteLoad::ExpectEveryAcknowledgedWriteKept() const {
    auto client = service.Client();
    for (std::size_t i = 0; i < players.size(); ++i) {
        const Acknowledged& mine = acknowledged[i];
        Reply page = Call(*client, "GET", "/v1/leaderboards/" + board + "/around-me?rows=1", players[i].Token);
        ASSERT_EQ(page.Status, 200) << page.Body;
        if (mine.Score > 0) {
            ASSERT_TRUE(page.Body["player"].is_object()) << "player " << i << " lost the board entry";
            std::int64_t value = page.Body["player"]["value"];
            EXPECT_GE(value, mine.Score) << "player " << i;
            // If 2 was acknowledged and 4 got no answer, the board may hold either.
            EXPECT_LE(value, mine.Attempted) << "player " << i;
        }
        if (mine.SaveVersion == 0) continue;
        Reply save = Call(*client, "GET", "/v1/saves/slot", players[i].Token);
        ASSERT_EQ(save.Status, 200) << "player " << i << ": " << save.Body;
        std::int64_t version = save.Body["version"];
        EXPECT_GE(version, mine.SaveVersion) << "player " << i;
        EXPECT_GE(save.Body["playedTimeMs"].get<std::int64_t>(), mine.SavePlayed) << "player " << i;
        // A higher version comes from a commit that was applied without being acknowledged, so its
        // data was not recorded and cannot be compared.
        if (version == mine.SaveVersion) {
            EXPECT_EQ(save.Body["data"], mine.SaveData) << "player " << i;
        }
    }
}

} // namespace GamedTest
