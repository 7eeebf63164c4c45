#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace App {

// What the game executable was asked to do.
struct CommandLine {
    bool headless = false;
    std::optional<std::filesystem::path> scenario;
    std::filesystem::path dataDir;
    std::string profile = "Player";
    std::optional<std::filesystem::path> trace;
    std::optional<std::string> gameService; // URL of a network game service; embedded when empty
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::uint64_t> frames;
    bool vsync = true;
    // The window's size at start, in window units; the window's own default without it.
    std::optional<std::pair<int, int>> windowSize;
    bool help = false;

    // Throws CommandLineError with one line naming the argument at fault.
    static CommandLine Parse(const std::vector<std::string>& args);
    // $XDG_DATA_HOME/brevantolmirade, else ~/.local/share/brevantolmirade.
    static std::filesystem::path DefaultDataDir();
    static const char* Usage();
};

class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace App
