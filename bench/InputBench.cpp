/*
 * Measures what one input tick costs when a single began touch lands on a stack of overlapping
 * buttons. A scripted touch, a null platform and a small canvas scene feed an InputSystem
 * registered in the shared container. One full frame prepares the buttons, and the timed loop then
 * calls only the input tick, so rendering and scene updates stay out of the figure.
 */
#include "AllocCounter.h"

#include "common/core/DiContainer.h"
#include "common/input/InputSystem.h"
#include "common/input/SimpleButton.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Assets::Common::Scripts;

// One began touch over a stack of overlapping buttons that do not block, so every one is served.
void BM_TouchDispatch(benchmark::State& state) {
    Systems::DiContainer::Clear();
    {
        // The platform, runtime and scene live in this inner block, so they are gone before the
        // container is cleared for the last time.
        Engine::NullPlatform platform(1.0f / 60.0f);
        platform.SetScreenSize(1080, 1920);
        platform.SetInputScript([](std::uint64_t, Engine::Input& input) {
            // The script ignores the frame number and adds the same touch whenever it is called,
            // at half the width and half the height of the 1080 by 1920 screen.
            input.AddTouch({0, {540, 960}, Engine::TouchPhase::Began});
        });
        Engine::Runtime runtime(platform);
        runtime.RegisterScene(0, "Bench", [](Engine::Scene&) {});
        runtime.LoadScene(0);
        auto& input = Systems::DiContainer::RegisterInstance(std::make_shared<Systems::InputSystem>());

        Engine::GameObject& canvas = runtime.ActiveScene().CreateObject("Canvas");
        canvas.AddComponent<Engine::RectTransform>();
        canvas.AddComponent<Engine::Canvas>();
        long served = 0;
        for (int i = 0; i < state.range(0); ++i) {
            Engine::GameObject& o = canvas.CreateChild("Button");
            o.AddComponent<Engine::RectTransform>().sizeDelta = {300, 300};
            o.AddComponent<Engine::Image>();
            auto& button = o.AddComponent<Components::SimpleButton>();
            button.SetBlockInput(false);
            button.Initialize([&served](Engine::Vector2) { ++served; });
        }
        // Starts the buttons (they register) and leaves this frame's touch in place for the loop.
        runtime.Frame();
        // One tick runs ahead of the measurement, so first-time work is not counted in the loop.
        input.TickWithInterval();
        {
            BenchSupport::AllocScope allocs(state);
            for (auto _ : state) {
                input.TickWithInterval();
                benchmark::ClobberMemory();
            }
        }
        // Divides by one more than the iterations because the tick before the loop also raised the
        // count. If all ten buttons are served on each tick, the result is 10.
        state.counters["served"] =
            benchmark::Counter(static_cast<double>(served) / static_cast<double>(state.iterations() + 1));
    }
    Systems::DiContainer::Clear();
}
BENCHMARK(BM_TouchDispatch)->Arg(10);

} // namespace
