/*
 * Checks how command-line arguments become a CommandLine: a full set of options, the data folder
 * chosen when none is given, and the arguments that are refused. Parse takes the arguments without
 * the program's name and throws CommandLineError for bad ones. The data folder test changes
 * environment variables of the whole process, so it puts them back before it ends.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using App::CommandLine;
using App::CommandLineError;

TEST(CommandLine, ReadsTheHeadlessRunnerContract) {
    CommandLine c =
        CommandLine::Parse({"--headless", "--scenario", "s.json", "--data-dir", "/tmp/d", "--trace", "t.jsonl",
                            "--profile", "Ann", "--frames", "30", "--vsync", "off", "--window", "900x700"});
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(*c.scenario, "s.json");
    EXPECT_EQ(c.dataDir, "/tmp/d");
    EXPECT_EQ(*c.trace, "t.jsonl");
    EXPECT_EQ(c.profile, "Ann");
    EXPECT_EQ(*c.frames, 30u);
    EXPECT_FALSE(c.vsync);
    // The parentheses keep the macro from taking the comma inside the braces as the end of its
    // argument.
    EXPECT_EQ(c.windowSize, (std::pair{900, 700}));
}

TEST(CommandLine, TheDataFolderDefaultsToTheUsersDataHome) {
    // Puts the variables back as they were.
    struct Restore {
        // Copies, since the pointers from getenv may stop being valid once setenv changes the
        // variable.
        std::string xdg, home;
        bool hadXdg, hadHome;
        // A null pointer becomes false, which tells an unset variable from one set to an empty
        // text.
        Restore() : hadXdg(std::getenv("XDG_DATA_HOME")), hadHome(std::getenv("HOME")) {
            if (hadXdg) xdg = std::getenv("XDG_DATA_HOME");
            if (hadHome) home = std::getenv("HOME");
        }
        ~Restore() {
            if (hadXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
            else unsetenv("XDG_DATA_HOME");
            if (hadHome) setenv("HOME", home.c_str(), 1);
            else unsetenv("HOME");
        }
    } restore;
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(CommandLine::Parse({}).dataDir, "/srv/data/brevantolmirade");
    // XDG_DATA_HOME comes before HOME, so it has to be gone for the fallback to show.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(CommandLine::Parse({}).dataDir, "/home/ann/.local/share/brevantolmirade");
}

TEST(CommandLine, BadArgumentsAreOneLineErrors) {
    // Covers an unknown option, a missing value, an empty one, and values of the wrong form or out
    // of range. The window sizes fail for a missing height, a zero, a negative and a too large
    // number.
    for (auto args : std::vector<std::vector<std::string>>{{"--frames", "-1"},
                                                           {"--frames"},
                                                           {"--vsync", "maybe"},
                                                           {"--profile", ""},
                                                           {"--what"},
                                                           {"--window", "900"},
                                                           {"--window", "900x"},
                                                           {"--window", "0x700"},
                                                           {"--window", "900x-7"},
                                                           {"--window", "99999x700"}}) {
        EXPECT_THROW(CommandLine::Parse(args), CommandLineError) << args[0];
    }
}

} // namespace
