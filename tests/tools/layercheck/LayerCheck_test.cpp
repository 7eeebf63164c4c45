/*
 * Exercises the layer checker against small source trees written to disk, comparing the returned
 * problem lines with exact expected text. A tree is filled through its constructor or Write, and
 * Problems then runs the checker over the folder with the default house layers, so a change to
 * that table can require changes to the cases here. The sources are never compiled: what counts is
 * their path, their include lines and whether the included file exists in the tree. Comparisons
 * cover whole lists, so wording, line numbers and order matter as well as the set of problems.
 */
#include "support/TempFolder.h"

#include "tools/layercheck/LayerCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tools::Layers::Check;

// A small source tree in a temp folder: each file with its text.
class Tree {
public:
    // Files are written in the order given, so a path listed twice ends up with its last text.
    explicit Tree(const std::vector<std::pair<std::string, std::string>>& files = {}) {
        for (const auto& [path, text] : files) Write(path, text);
    }
    // The path is relative to the tree's root, and its leading folders decide which layer the file
    // falls in.
    void Write(const std::string& path, const std::string& text) {
        const auto file = folder.Path() / path;
        // An output stream creates a file but not its folders, so these have to exist first.
        std::filesystem::create_directories(file.parent_path());
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // checker reads it.
        std::ofstream(file) << text;
    }
    // Each call scans the folder afresh, so files written since the last call are seen.
    std::vector<std::string> Problems() const { return Check(folder.Path()); }

private:
    // Owns the files on disk; they are removed with the tree, and since the folder can't be
    // copied, neither can the tree.
    TestSupport::TempFolder folder;
};

TEST(LayerCheck, RefusesEveryIncludeThatPointsUp) {
    // Each file includes, one per line, files of layers it may not reach: {layer, file in it}.
    struct Case {
        // The layer is spelled out rather than derived from the path, which also pins the
        // longest-folder rule: a file in engine/backend/null must be reported under that name and
        // not as engine.
        std::string from, fromLayer;
        // Order matters: it sets the line each include lands on and so the order of the expected
        // problems.
        std::vector<std::pair<std::string, std::string>> refused;
    };
    // Layers such as tests/engine and tests/common have no entry in the house table; the checker
    // derives them from the folder they test, and the last rows cover that.
    const std::vector<Case> cases = {
        {"engine/core/Runtime.cpp",
         "engine",
         {{"game", "managers/GameManager.h"},
          {"common", "core/Hub.h"},
          {"app", "StartScene.h"},
          {"sdk", "ads/Ads.h"},
          {"engine/backend/null", "NullPlatform.h"}}},
        {"engine/backend/null/NullPlatform.cpp", "engine/backend/null", {{"engine/backend/sdl", "SdlPlatform.h"}}},
        {"engine/backend/gles/GlesRenderer.cpp", "engine/backend/gles", {{"engine/backend/sdl", "SdlPlatform.h"}}},
        {"engine/backend/web/WebPlatform.cpp", "engine/backend/web", {{"engine/backend/sdl", "SdlPlatform.h"}}},
        {"sdk/ads/Ads.cpp",
         "sdk",
         {{"common", "core/Hub.h"}, {"game", "models/GameState.h"}, {"app", "CommandLine.h"}}},
        {"common/ui/Panel.cpp",
         "common",
         {{"game", "models/GameState.h"},
          {"app", "StartScene.h"},
          {"sdk", "ads/Ads.h"},
          {"common/services", "AdsManager.h"}}},
        {"common/services/AdsManager.cpp", "common/services", {{"game", "models/GameState.h"}}},
        {"examples/tapcube/Scene.cpp",
         "examples",
         {{"game", "models/GameState.h"},
          {"app", "StartScene.h"},
          {"sdk", "ads/Ads.h"},
          {"common/services", "AdsManager.h"}}},
        {"game/managers/GameManager.cpp", "game", {{"app", "StartScene.h"}, {"engine/backend/null", "NullPlatform.h"}}},
        {"server/Redis.cpp", "server", {{"sdk", "gameservices/Board.h"}, {"engine", "core/Log.h"}}},
        {"tools/save/SaveTool.cpp", "tools", {{"tests/support", "TempFolder.h"}}},
        {"tests/engine/core/Runtime_test.cpp", "tests/engine", {{"common", "core/Hub.h"}}},
        {"tests/common/core/Hub_test.cpp", "tests/common", {{"game", "models/GameState.h"}}},
        {"tests/sdk/ads/Ads_test.cpp", "tests/sdk", {{"tests/common", "core/HubFixture.h"}}},
    };
    for (const auto& c : cases) {
        // A new tree for each case keeps one case's files out of another's results.
        Tree tree;
        std::string text = "#pragma once\n";
        std::vector<std::string> expected;
        for (const auto& [layer, file] : c.refused) {
            const std::string path = layer + "/" + file;
            // The target must really exist, because an include that resolves to no file in the
            // tree is skipped without a problem.
            tree.Write(path, "#pragma once\n");
            text += "#include \"" + path + "\"\n";
            expected.push_back(c.from + ":" + std::to_string(expected.size() + 2) + ": " + c.fromLayer +
                               " may not include " + layer + ": \"" + path + "\"");
        }
        tree.Write(c.from, text);
        EXPECT_EQ(tree.Problems(), expected) << c.from;
    }
}

// Trees whose includes point down but for the ones each case lists.
TEST(LayerCheck, FindsEveryUpwardIncludeOfATreeAndNoOther) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        // In the checker's order: top folders by name, then files by path, then includes by line.
        // That is why app comes before tests in the last case.
        std::vector<std::string> problems;
    };
    // In the last case SceneFixture.h reaches common directly and engine through EngineHarness.h.
    // A test in tests/common may use both, while one in tests/engine is refused common alone. The
    // app file is refused for including tests/support at all, so its message has no "brings it
    // in".
    const Case cases[] = {
        {"includes that point down",
         {
             {"engine/core/Object.h", "#pragma once\n#include <vector>\n#include \"Clock.h\"\n"},
             {"engine/core/Clock.h", "#pragma once\n"},
             {"engine/backend/null/NullPlatform.h", "#include \"engine/core/Object.h\"\n"},
             {"engine/backend/sdl/Window.cpp", "#include \"engine/backend/sdl/ShaderSources.h\" // generated\n"},
             {"sdk/ads/Ads.h", "#include \"engine/core/Clock.h\"\n"},
             {"common/core/Hub.h", "#include \"engine/core/Object.h\"\n"},
             {"common/services/AdsManager.h", "#include \"sdk/ads/Ads.h\"\n#include \"common/core/Hub.h\"\n"},
             {"game/models/GameState.h", "#include \"common/core/Hub.h\"\n#include \"common/services/AdsManager.h\"\n"},
             {"examples/tapcube/Scene.cpp",
              "#include \"common/core/Hub.h\"\n#include \"engine/backend/null/NullPlatform.h\"\n"},
             {"app/main.cpp",
              "#include \"game/models/GameState.h\"\n#include \"engine/backend/null/NullPlatform.h\"\n"},
             {"app/web/WebMain.cpp", "#include \"engine/backend/web/WebPlatform.h\"\n"},
             {"engine/backend/web/WebPlatform.h", "#include \"engine/backend/gles/Letterbox.h\"\n"},
             {"engine/backend/gles/Letterbox.h", "#include \"engine/core/Object.h\"\n"},
             {"tools/save/SaveTool.cpp", "#include \"game/models/GameState.h\"\n"},
             {"server/Redis.cpp", "#include \"server/Redis.h\"\n// #include \"game/models/GameState.h\"\n"},
             {"server/Redis.h", "#pragma once\n"},
             {"tests/support/Harness.h", "#include \"engine/backend/null/NullPlatform.h\"\n"},
             {"tests/engine/core/Object_test.cpp", "#include \"support/Harness.h\"\n"},
             // Quoted names are looked up in tests/ first, as the test programs' include path has it.
             {"tests/sdk/ads/Conformance.h", "#include \"sdk/ads/Ads.h\"\n"},
             {"tests/server/Network_test.cpp", "#include \"sdk/ads/Conformance.h\"\n#include \"server/Redis.h\"\n"},
             {"bench/Bench.cpp", "#include \"support/Harness.h\"\n#include \"game/models/GameState.h\"\n"},
             // Packages a browser test installs are no part of the tree.
             {"tests/web/node_modules/binding/binding.c", "#include \"game/models/GameState.h\"\n"},
         },
         {}},
        {"relative and bracketed includes",
         {
             {"engine/core/Runtime.cpp",
              "#include \"../../game/models/GameState.h\"\n  #  include <game/models/GameState.h>\n"},
             {"game/models/GameState.h", "#pragma once\n"},
         },
         {"engine/core/Runtime.cpp:1: engine may not include game: \"../../game/models/GameState.h\"",
          "engine/core/Runtime.cpp:2: engine may not include game: \"game/models/GameState.h\""}},
        // A support header is as high as the highest layer it brings in, through other support headers too.
        {"support headers used outside their layer",
         {
             {"tests/support/SceneFixture.h", "#include \"support/EngineHarness.h\"\n#include \"common/core/Hub.h\"\n"},
             {"tests/support/EngineHarness.h", "#include \"engine/core/Object.h\"\n"},
             {"engine/core/Object.h", "#pragma once\n"},
             {"common/core/Hub.h", "#pragma once\n"},
             {"tests/common/core/Hub_test.cpp", "#include \"support/SceneFixture.h\"\n"},
             {"tests/engine/core/Object_test.cpp",
              "#include \"support/EngineHarness.h\"\n#include \"support/SceneFixture.h\"\n"},
             {"app/Runner.cpp", "#include \"../tests/support/EngineHarness.h\"\n"},
         },
         {"app/Runner.cpp:1: app may not include tests/support: \"../tests/support/EngineHarness.h\"",
          "tests/engine/core/Object_test.cpp:2: tests/engine may not include common: "
          "\"support/SceneFixture.h\" brings it in"}},
    };
    for (const Case& c : cases) {
        // The temporary tree lasts for the whole call, and its folder is gone before the next case
        // starts.
        EXPECT_EQ(Tree(c.files).Problems(), c.problems) << c.what;
    }
}

// The tests folder is scanned because some layers start with it, yet none covers tests/web, so a
// file there is reported by name. The message has no line number since it concerns the file and
// not an include.
TEST(LayerCheck, NamesASourceFileOutsideEveryLayer) {
    Tree tree({{"tests/web/Page_test.cpp", "int x;\n"}, {"engine/core/Object.h", "#pragma once\n"}});
    EXPECT_EQ(tree.Problems(), std::vector<std::string>{"tests/web/Page_test.cpp: in no layer"});
    // A missing root must throw, as an empty list would read as a tree whose layers hold.
    EXPECT_THROW(Check("/nonexistent/brev-tree"), std::runtime_error);
}

} // namespace
