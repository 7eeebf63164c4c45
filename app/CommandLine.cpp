/*
 * Turns the argument list into a CommandLine in one pass from left to right, starting from the
 * defaults and letting a repeated option overwrite its earlier value. Options that take a value
 * consume the argument after them, and counts and sizes are checked as text before they are
 * converted, so malformed numbers end in a CommandLineError rather than in a standard library
 * exception.
 */
#include "app/CommandLine.h"

#include <cstdlib>

namespace App {

namespace {

std::uint64_t ParseCount(const std::string& text, const std::string& option) {
    // Digits only rules out signs and spaces, and at most 12 of them keep the value below 10^12,
    // well inside 64 bits.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12)
        throw CommandLineError(option + " takes a whole number of frames, not '" + text + "'");
    return std::stoull(text);
}

// "540x960": each side 64 … 16384.
std::pair<int, int> ParseSize(const std::string& text, const std::string& option) {
    const auto x = text.find('x');
    auto side = [&](const std::string& part) {
        // -1 marks a malformed side and then fails the lower bound of 64. Five digits at most keep
        // std::stoi in range.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(part);
    };
    const int w = x == std::string::npos ? -1 : side(text.substr(0, x));
    // Split at the first x only: "100x200x300" leaves "200x300" here, which is not all digits and
    // is refused.
    const int h = x == std::string::npos ? -1 : side(text.substr(x + 1));
    if (w < 64 || h < 64 || w > 16384 || h > 16384)
        throw CommandLineError(option + " takes WIDTHxHEIGHT, each 64 to 16384, not '" + text + "'");
    return {w, h};
}

} // namespace

std::filesystem::path CommandLine::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "brevantolmirade";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "brevantolmirade";
    return std::filesystem::current_path() / "brevantolmirade-data";
}

const char* CommandLine::Usage() {
    return "usage: brevantolmirade [--data-dir DIR] [--profile NAME] [--game-service URL]\n"
           "                      [--headless] [--scenario FILE] [--trace FILE] [--frames N]\n"
           "                      [--screenshot FILE] [--vsync on|off] [--window WIDTHxHEIGHT]";
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine c;
    c.dataDir = DefaultDataDir();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves the loop's own index, so the value is not read again as an option. It takes
        // whatever comes next: "--trace --headless" traces to a file named --headless. arg stays
        // bound to the option, so messages still name it.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw CommandLineError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--headless") c.headless = true;
        else if (arg == "--help" || arg == "-h") c.help = true;
        else if (arg == "--scenario") c.scenario = value();
        else if (arg == "--data-dir") c.dataDir = value();
        else if (arg == "--trace") c.trace = value();
        else if (arg == "--screenshot") c.screenshot = value();
        else if (arg == "--game-service") c.gameService = value();
        else if (arg == "--frames") c.frames = ParseCount(value(), arg);
        else if (arg == "--window") c.windowSize = ParseSize(value(), arg);
        else if (arg == "--profile") {
            c.profile = value();
            if (c.profile.empty() || c.profile.size() > 64)
                throw CommandLineError("--profile takes a name of 1 to 64 characters");
        } else if (arg == "--vsync") {
            const std::string& v = value();
            if (v != "on" && v != "off") throw CommandLineError("--vsync takes on or off, not '" + v + "'");
            c.vsync = v == "on";
        } else {
            throw CommandLineError("unknown argument '" + arg + "'");
        }
    }
    if (c.dataDir.empty()) throw CommandLineError("--data-dir needs a folder");
    return c;
}

} // namespace App
