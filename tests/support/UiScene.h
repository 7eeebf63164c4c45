#pragma once

#include "support/EngineHarness.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A null-platform scene with a screen-sized canvas, the routine factory bound to the host, and an
// input system ticked from the host's per-frame handler. Errors that leave the tick are kept in
// `tickErrors` instead of the log.
class UiScene {
public:
    explicit UiScene(float deltaTime = 1.0f / 40.0f) : harness(deltaTime) {
        using namespace Assets::Common::Scripts;
        harness.platform.SetScreenSize(1000, 2000);
        harness.platform.SetInputScript(script.AsScript());
        Systems::DiContainer::RegisterInstance(std::make_shared<Coroutines::CoroutineFactory>(*harness.host));
        input = &Systems::DiContainer::RegisterInstance(std::make_shared<Systems::InputSystem>());
        harness.host->onUpdate = [this] {
            for (auto& tick : ticks) {
                try {
                    tick();
                } catch (const std::exception& e) {
                    tickErrors.push_back(e.what());
                }
            }
        };
        ticks.push_back([this] { input->TickWithInterval(); });
        canvas = &harness.runtime.ActiveScene().CreateObject("Canvas");
        canvas->AddComponent<Engine::RectTransform>();
        canvas->AddComponent<Engine::Canvas>();
    }

    // An image-backed interface element centred at screen (x, y) under `parent` (the canvas by default).
    Engine::GameObject& Element(const std::string& name, float x, float y, float w, float h,
                                Engine::GameObject* parent = nullptr) {
        Engine::GameObject& o = (parent ? *parent : *canvas).CreateChild(name);
        o.AddComponent<Engine::RectTransform>().sizeDelta = {w, h};
        o.GetTransform().SetPosition({x, y, 0});
        o.AddComponent<Engine::Image>();
        return o;
    }

    void Frames(int count) {
        harness.Frames(count);
        framesRun += static_cast<std::uint64_t>(count);
    }
    // The input of the frame that the next Frames(1) runs.
    Engine::ScriptedInput::FrameInput& Next() { return script.At(framesRun); }
    Engine::ScriptedInput::FrameInput& After(std::uint64_t frames) { return script.At(framesRun + frames); }

    Engine::ScriptedInput script;
    EngineHarness harness;
    Assets::Common::Scripts::Systems::InputSystem* input = nullptr;
    Engine::GameObject* canvas = nullptr;
    std::vector<std::function<void()>> ticks;
    std::vector<std::string> tickErrors;
    std::uint64_t framesRun = 0;
};

} // namespace TestSupport
