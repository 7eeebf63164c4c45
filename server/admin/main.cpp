// brevantolmirade-admin: what an operator does to players, over the game service's Redis.
#include "server/PlayerAdmin.h"
#include "server/RedisRouter.h"
#include "server/ServerConfig.h"
#include "server/ServerLog.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The defaults 10 and 20 in this text repeat the fallbacks main passes to Count; change them
// together.
constexpr const char* Usage =
    "usage: brevantolmirade-admin --redis HOST:PORT[,HOST:PORT...] [--config FILE] [--operator NAME] COMMAND\n"
    "  show PLAYER_ID | show --name NAME   the player's device, token generation and board entries\n"
    "  top BOARD [ROWS]                    the board's first ROWS (10) with their rise history flags\n"
    "  remove-entry BOARD PLAYER_ID        takes the player's entry off the board\n"
    "  revoke PLAYER_ID                    every token of the player so far gets 401; its device signs in again\n"
    "  ban-device DEVICE_ID                the device signs in no more, its player's tokens and entries go\n"
    "  log [COUNT]                         the latest COUNT (20) actions taken with this tool\n"
    "  FILE: the gamed's own config, whose boards the actions reach; --operator defaults to $USER.\n"
    "  Answers are JSON on stdout; each change is logged on stderr and in Redis (gs:admin:log).\n";

int Fail(const std::string& message) {
    Gamed::ServerLog::Exception(message);
    return 2;
}

// One bad item makes the whole list nothing. An empty item, from a doubled or trailing comma, has
// no colon and fails as well.
std::optional<std::vector<Gamed::RedisAddress>> ParseAddresses(const std::string& text) {
    std::vector<Gamed::RedisAddress> addresses;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The last colon starts the port, so "::1:6379" gives host "::1". A colon at index 0 would
        // leave the host empty.
        std::size_t colon = item.rfind(':');
        if (colon == std::string::npos || colon == 0) return std::nullopt;
        try {
            std::size_t used = 0;
            int port = std::stoi(item.substr(colon + 1), &used);
            // stoi stops at the first character that is no digit: "6379x" uses 4 of 5 characters
            // and is refused. A missing or overflowing number throws and ends in the catch.
            if (used != item.size() - colon - 1 || port <= 0 || port > 65535) return std::nullopt;
            addresses.push_back({item.substr(0, colon), port});
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (comma == std::string::npos) return addresses;
        start = comma + 1;
    }
}

// Reads an optional number: an absent argument gives the fallback, while "0", "1001" and "10x"
// throw invalid_argument, which main answers with the usage text.
int Count(const std::vector<std::string>& args, std::size_t at, int fallback) {
    if (args.size() <= at) return fallback;
    int n = 0;
    const std::string& text = args[at];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 1 || n > 1000)
        throw std::invalid_argument("ROWS and COUNT are numbers from 1 to 1000, not " + text);
    return n;
}

} // namespace

// Reads options up to the first command word, runs the one verb, and gathers its answer in out,
// printed once at the end. A failure returns before that print, so stdout then carries no JSON.
int main(int argc, char** argv) {
    std::optional<std::vector<Gamed::RedisAddress>> redis;
    std::optional<std::string> configPath;
    const char* user = std::getenv("USER");
    std::string operatorName = user ? user : "unknown";
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Tested before the option rule below, so --help also works behind a command.
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        }
        bool option = arg == "--redis" || arg == "--config" || arg == "--operator";
        // Once a command word is stored, later words belong to the command, even those that look
        // like options; this is how "show --name NAME" keeps its --name.
        if (option && command.empty()) {
            if (i + 1 >= argc) return Fail("missing value after " + arg + "\n" + Usage);
            std::string value = argv[++i];
            // Sets redis and tests it in one step; a repeated --redis replaces the earlier list.
            if (arg == "--redis" && !(redis = ParseAddresses(value)))
                return Fail("--redis needs HOST:PORT or a comma-separated list of them, not " + value);
            if (arg == "--config") configPath = value;
            if (arg == "--operator") operatorName = value;
            continue;
        }
        command.push_back(arg);
    }
    if (!redis || command.empty()) return Fail(std::string("--redis and a command are required\n") + Usage);
    // The count includes the verb, so need(2) asks for one argument. It must run before command[1]
    // or command[2] is read.
    auto need = [&](std::size_t count) {
        if (command.size() < count) throw std::invalid_argument("too few arguments for " + command[0]);
    };

    try {
        Gamed::ServerConfig config = configPath ? Gamed::ServerConfig::Load(*configPath) : Gamed::ServerConfig{};
        Gamed::RedisRouter router(*redis, {});
        router.Discover();
        Gamed::PlayerAdmin admin(router, config, operatorName);
        const std::string& verb = command[0];
        nlohmann::json out;
        // Has to stand before the plain show branch, which would take "--name" for a player id.
        if (verb == "show" && command.size() == 3 && command[1] == "--name") {
            // Starts as an array so that a name nobody has prints [] and not null.
            out = nlohmann::json::array();
            for (const auto& player : admin.FindByName(command[2])) out.push_back(admin.Show(player));
        } else if (verb == "show") {
            need(2);
            out = admin.Show(command[1]);
            // Null stands for an unknown player and becomes exit status 2 instead of printed
            // output.
            if (out.is_null()) return Fail("no player " + command[1]);
        } else if (verb == "top") {
            need(2);
            out = admin.Top(command[1], Count(command, 2, 10));
        } else if (verb == "remove-entry") {
            need(3);
            out = {{"removed", admin.RemoveEntry(command[1], command[2])}};
        } else if (verb == "revoke") {
            need(2);
            out = {{"generation", admin.Revoke(command[1])}};
        } else if (verb == "ban-device") {
            need(2);
            out = admin.BanDevice(command[1]);
            if (out.is_null()) return Fail("no device " + command[1]);
        } else if (verb == "log") {
            out = admin.Log(Count(command, 1, 20));
        } else {
            return Fail("unknown command " + verb + "\n" + Usage);
        }
        std::cout << out.dump(2) << "\n";
    } catch (const std::invalid_argument& error) {
        // invalid_argument is itself a std::exception, so this handler must come first. It adds
        // the usage text; the general one gives the message alone.
        return Fail(std::string(error.what()) + "\n" + Usage);
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return 0;
}
