// Tap Cube played headless on the null platform: taps on the button count, taps beside it do not,
// the cube turns, the count survives a restart, and a save that does not read is kept aside.
// A plain program (no test framework): it prints each failed check and exits 1.
#include "TapCounter.h"
#include "TapCubeScene.h"
#include "Spinner.h"

#include "common/core/DiContainer.h"
#include "common/core/UndDestroyableComponent.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int failures = 0;

void Check(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
}

Engine::GameObject* Find(Engine::GameObject& object, const std::string& name) {
    if (object.GetName() == name) return &object;
    for (auto& child : object.Children())
        if (auto* found = Find(*child, name)) return found;
    return nullptr;
}

Engine::GameObject& Find(Engine::Runtime& runtime, const std::string& name) {
    for (Engine::Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
        for (auto& root : scene->Roots())
            if (auto* found = Find(*root, name)) return *found;
    throw std::runtime_error("no object named " + name);
}

// One run of the game: its own platform, runtime and scene over the given data folder.
struct Session {
    explicit Session(const fs::path& data) : platform(1.0f / 60.0f, Made(data)), runtime(platform) {
        platform.SetInputScript(script.AsScript());
        runtime.RegisterScene(0, "TapCube", TapCube::BuildScene);
        runtime.LoadScene(0);
        counter = Find(runtime, TapCube::ButtonName).GetComponent<TapCube::TapCounter>();
    }
    ~Session() {
        runtime.DestroyAllObjects();
        // Two runs in one process: the second starts from an empty registry.
        Assets::Common::Scripts::Systems::DiContainer::Clear();
        Assets::Common::Scripts::Components::UndDestroyableComponent::ForgetInstances();
    }

    static fs::path Made(const fs::path& data) {
        fs::create_directories(data);
        return data;
    }

    // The screen point at the middle of the button (the interface's world units are screen pixels).
    Engine::Vector2 ButtonMiddle() {
        runtime.Frame(); // the canvas fits the screen in its first frame
        ++frame;
        const auto corners = Find(runtime, TapCube::ButtonName).GetComponent<Engine::RectTransform>()->WorldCorners();
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    // A finger down at `at` and up again on the next frame, then one quiet frame.
    void Tap(Engine::Vector2 at) {
        script.At(frame).Touch(0, at, Engine::TouchPhase::Began);
        script.At(frame + 1).Touch(0, at, Engine::TouchPhase::Ended);
        Frames(3);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i, ++frame) runtime.Frame();
    }
    std::string Caption() { return counter->label ? counter->label->Text() : "(no label)"; }

    Engine::ScriptedInput script;
    Engine::NullPlatform platform;
    Engine::Runtime runtime;
    TapCube::TapCounter* counter = nullptr;
    std::uint64_t frame = 0;
};

void TapsCountAndSurviveARestart(const fs::path& data) {
    {
        Session game(data);
        Check(game.counter->Count() == 0 && game.Caption() == "Taps: 0", "a first run starts at 0, shown");
        const Engine::Vector2 middle = game.ButtonMiddle();
        game.Tap(middle);
        game.Tap(middle);
        game.Tap({middle.x, middle.y + 600}); // above the button, over the cube
        game.Tap(middle);
        Check(game.counter->Count() == 3,
              "three taps on the button count 3, got " + std::to_string(game.counter->Count()));
        Check(game.Caption() == "Taps: 3", "the caption shows the count, got " + game.Caption());
        auto* spinner = Find(game.runtime, TapCube::CubeName).GetComponent<TapCube::Spinner>();
        Check(spinner->Angle() > 10, "the cube turns while the game runs");
    }
    {
        Session game(data);
        Check(game.counter->Count() == 3 && game.Caption() == "Taps: 3",
              "the count is restored after a restart, got " + game.Caption());
        game.Tap(game.ButtonMiddle());
        Check(game.counter->Count() == 4, "counting goes on from the restored count");
    }
}

void UnreadableSaveIsKeptAside(const fs::path& data) {
    fs::create_directories(data);
    std::ofstream(data / TapCube::TapCounter::FileName) << "not a record";
    Session game(data);
    Check(game.counter->Count() == 0, "an unreadable save starts the count at 0");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(data)) files += entry.is_regular_file() ? 1 : 0;
    Check(files == 1 && !fs::exists(data / TapCube::TapCounter::FileName),
          "the unreadable save is renamed, not deleted");
    game.Tap(game.ButtonMiddle());
    game.counter->Flush();
    Check(fs::exists(data / TapCube::TapCounter::FileName), "the next tap saves a new file beside it");
}

} // namespace

int main() {
    Engine::Log::SetStderrEnabled(false);
    const fs::path root = fs::temp_directory_path() / ("tapcube-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    TapsCountAndSurviveARestart(root / "restart");
    UnreadableSaveIsKeptAside(root / "unreadable");
    fs::remove_all(root);
    if (failures == 0) std::puts("tapcube: all checks passed");
    return failures == 0 ? 0 : 1;
}
