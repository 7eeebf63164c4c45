/*
 * Runs the real start scene without a display and measures two things: an idle frame once the
 * interface has settled, and the whole way from creation to an open interface. A helper owns a
 * temporary data folder, a null platform and the game session, and steps frames until a hub
 * message reports that the interface is opening. Both benchmarks go through that helper, so they
 * share the same start path.
 */
#include "AllocCounter.h"

#include "app/GameSession.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

using Assets::Common::Scripts::Systems::DiContainer;

// The real start scene on the null platform, in a fresh data folder, through the game's own session.
class SceneRun {
public:
    // The random suffix keeps runs from sharing a folder. Log output to stderr is switched off for
    // the whole process until the destructor turns it on again.
    SceneRun()
        : dataDir(std::filesystem::temp_directory_path() / ("brev-bench-" + std::to_string(std::random_device{}()))),
          platform(1.0f / 60.0f, dataDir), session(Options(dataDir)) {
        Engine::Log::SetStderrEnabled(false);
    }
    ~SceneRun() {
        // The session stops before its data folder is removed. The error code overload keeps a
        // failed removal from throwing out of the destructor.
        session.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        Engine::Log::SetStderrEnabled(true);
    }

    // Frames from creation until the interface has opened (bounded).
    int StartToPlay() {
        // Returns the number of frames stepped, or -1 if the message has not come after 3000
        // frames, which is 50 seconds of game time at 60 frames a second.
        bool opened = false;
        struct Watch : Assets::Common::Scripts::Messaging::IMessagingSubscriber {
            std::vector<std::string> names{"PlayStartUiAnimationMessage"};
            bool* flag;
            const std::vector<std::string>& SubscribedMessages() const override { return names; }
            void Notify(const Assets::Common::Scripts::Messaging::IHubMessage&) override { *flag = true; }
        } watch;
        watch.flag = &opened;
        session.Start(platform);
        // The hub is resolved after Start, and the subscription follows it, so only messages sent
        // from then on can set the flag.
        auto& hub = DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>();
        hub.Subscribe(watch);
        int frames = 0;
        while (!opened && frames < 3000) {
            session.Frame();
            ++frames;
        }
        // The watcher is a local object, so it must leave the hub before this function returns.
        hub.UnSubscribe(watch);
        return opened ? frames : -1;
    }

    // Declared first because the platform and the session are both constructed from this path.
    std::filesystem::path dataDir;
    Engine::NullPlatform platform;
    App::GameSession session;

private:
    static App::GameSession::Options Options(const std::filesystem::path& dataDir) {
        App::GameSession::Options options;
        options.dataDir = dataDir;
        options.profile = "Bench";
        return options;
    }
};

// The 240 settling frames make 4 seconds of game time and stay outside the measurement.
void BM_SceneIdleFrame(benchmark::State& state) {
    SceneRun run;
    if (run.StartToPlay() < 0) {
        state.SkipWithError("the interface never opened");
        return;
    }
    // Let the opening animations, the avatar's growth and the button's glow settle.
    for (int i = 0; i < 240; ++i) run.session.Frame();
    {
        BenchSupport::AllocScope allocs(state);
        for (auto _ : state) run.session.Frame();
    }
}
BENCHMARK(BM_SceneIdleFrame);

// Construction, start and teardown all fall inside the timed loop, since each iteration makes a
// new SceneRun. The counter keeps the last run's frame count, or -1 if that run never opened.
void BM_SceneStartToPlay(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        SceneRun run;
        frames = run.StartToPlay();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_SceneStartToPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
