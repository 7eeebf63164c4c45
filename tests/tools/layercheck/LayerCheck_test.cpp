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
    Tree(std::initializer_list<std::pair<std::string, std::string>> files) {
        for (const auto& [path, text] : files) Write(path, text);
    }
    void Write(const std::string& path, const std::string& text) {
        const auto file = folder.Path() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::vector<std::string> Problems() const { return Check(folder.Path()); }

private:
    TestSupport::TempFolder folder;
};

TEST(LayerCheck, RefusesEveryIncludeThatPointsUp) {
    struct Case {
        std::string from, to, fromLayer, toLayer;
    };
    const std::vector<Case> cases = {
        {"engine/core/Runtime.cpp", "game/managers/GameManager.h", "engine", "game"},
        {"engine/core/Runtime.cpp", "common/core/Hub.h", "engine", "common"},
        {"engine/ui/Canvas.h", "app/StartScene.h", "engine", "app"},
        {"engine/render/Mesh.h", "sdk/ads/Ads.h", "engine", "sdk"},
        {"engine/core/Runtime.cpp", "engine/backend/null/NullPlatform.h", "engine", "engine/backend/null"},
        {"engine/backend/null/NullPlatform.cpp", "engine/backend/sdl/SdlPlatform.h", "engine/backend/null",
         "engine/backend/sdl"},
        {"sdk/ads/Ads.cpp", "common/core/Hub.h", "sdk", "common"},
        {"sdk/ads/Ads.cpp", "game/models/GameState.h", "sdk", "game"},
        {"sdk/gameservices/Board.h", "app/CommandLine.h", "sdk", "app"},
        {"common/core/Hub.cpp", "game/models/GameState.h", "common", "game"},
        {"common/ui/Panel.h", "app/StartScene.h", "common", "app"},
        {"game/managers/GameManager.cpp", "app/StartScene.h", "game", "app"},
        {"game/managers/GameManager.cpp", "engine/backend/null/NullPlatform.h", "game", "engine/backend/null"},
        {"server/Redis.cpp", "sdk/gameservices/Board.h", "server", "sdk"},
        {"tools/save/SaveTool.cpp", "tests/support/TempFolder.h", "tools", "tests/support"},
        {"tests/engine/core/Runtime_test.cpp", "common/core/Hub.h", "tests/engine", "common"},
        {"tests/common/core/Hub_test.cpp", "game/models/GameState.h", "tests/common", "game"},
        {"tests/sdk/ads/Ads_test.cpp", "tests/common/core/HubFixture.h", "tests/sdk", "tests/common"},
    };
    for (const auto& c : cases) {
        Tree tree{{c.from, "#pragma once\n\n#include \"" + c.to + "\"\n"}, {c.to, "#pragma once\n"}};
        const std::string expected = c.from + ":3: " + c.fromLayer + " may not include " + c.toLayer + ": \"" +
                                     c.to + "\"";
        EXPECT_EQ(tree.Problems(), std::vector<std::string>{expected}) << c.from << " -> " << c.to;
    }
}

TEST(LayerCheck, AcceptsATreeWhoseIncludesPointDown) {
    Tree tree{
        {"engine/core/Object.h", "#pragma once\n#include <vector>\n#include \"Clock.h\"\n"},
        {"engine/core/Clock.h", "#pragma once\n"},
        {"engine/backend/null/NullPlatform.h", "#include \"engine/core/Object.h\"\n"},
        {"engine/backend/sdl/Window.cpp", "#include \"engine/backend/sdl/ShaderSources.h\" // generated\n"},
        {"sdk/ads/Ads.h", "#include \"engine/core/Clock.h\"\n"},
        {"common/core/Hub.h", "#include \"sdk/ads/Ads.h\"\n#include \"engine/core/Object.h\"\n"},
        {"game/models/GameState.h", "#include \"common/core/Hub.h\"\n"},
        {"app/main.cpp", "#include \"game/models/GameState.h\"\n#include \"engine/backend/null/NullPlatform.h\"\n"},
        {"tools/save/SaveTool.cpp", "#include \"game/models/GameState.h\"\n"},
        {"server/Redis.cpp", "#include \"server/Redis.h\"\n// #include \"game/models/GameState.h\"\n"},
        {"server/Redis.h", "#pragma once\n"},
        {"tests/support/Harness.h", "#include \"engine/backend/null/NullPlatform.h\"\n"},
        {"tests/engine/core/Object_test.cpp", "#include \"support/Harness.h\"\n"},
        // Quoted names are looked up in tests/ first, as the test programs' include path has it.
        {"tests/sdk/ads/Conformance.h", "#include \"sdk/ads/Ads.h\"\n"},
        {"tests/server/Network_test.cpp", "#include \"sdk/ads/Conformance.h\"\n#include \"server/Redis.h\"\n"},
        {"bench/Bench.cpp", "#include \"support/Harness.h\"\n#include \"game/models/GameState.h\"\n"},
    };
    EXPECT_EQ(tree.Problems(), std::vector<std::string>{});
}

TEST(LayerCheck, FollowsRelativeAndBracketedIncludes) {
    Tree tree{
        {"engine/core/Runtime.cpp", "#include \"../../game/models/GameState.h\"\n  #  include <game/models/GameState.h>\n"},
        {"game/models/GameState.h", "#pragma once\n"},
    };
    EXPECT_EQ(tree.Problems(),
              (std::vector<std::string>{
                  "engine/core/Runtime.cpp:1: engine may not include game: \"../../game/models/GameState.h\"",
                  "engine/core/Runtime.cpp:2: engine may not include game: \"game/models/GameState.h\""}));
}

// A support header is as high as the highest layer it brings in, through other support headers too.
TEST(LayerCheck, ATestMayUseASupportHeaderOnlyWithinItsLayer) {
    Tree tree{
        {"tests/support/SceneFixture.h", "#include \"support/EngineHarness.h\"\n#include \"common/core/Hub.h\"\n"},
        {"tests/support/EngineHarness.h", "#include \"engine/core/Object.h\"\n"},
        {"engine/core/Object.h", "#pragma once\n"},
        {"common/core/Hub.h", "#pragma once\n"},
        {"tests/common/core/Hub_test.cpp", "#include \"support/SceneFixture.h\"\n"},
        {"tests/engine/core/Object_test.cpp",
         "#include \"support/EngineHarness.h\"\n#include \"support/SceneFixture.h\"\n"},
        {"app/Runner.cpp", "#include \"../tests/support/EngineHarness.h\"\n"},
    };
    EXPECT_EQ(tree.Problems(),
              (std::vector<std::string>{
                  "app/Runner.cpp:1: app may not include tests/support: \"../tests/support/EngineHarness.h\"",
                  "tests/engine/core/Object_test.cpp:2: tests/engine may not include common: "
                  "\"support/SceneFixture.h\" brings it in"}));
}

TEST(LayerCheck, NamesASourceFileOutsideEveryLayer) {
    Tree tree{{"tests/web/Page_test.cpp", "int x;\n"}, {"engine/core/Object.h", "#pragma once\n"}};
    EXPECT_EQ(tree.Problems(), std::vector<std::string>{"tests/web/Page_test.cpp: in no layer"});
    EXPECT_THROW(Check("/nonexistent/brev-tree"), std::runtime_error);
}

} // namespace
