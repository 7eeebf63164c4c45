/*
 * Plays a scripted session from start to end in one call and returns 0, 2 when the set-up is
 * refused, or 1 when something throws once play begins. The session comes first, then the trace on
 * it, the platform and the prepared services; only then does Start run, and the frames follow in a
 * plain loop. Once the platform is up, good and failed runs alike close the trace before they stop
 * the session.
 */
#include "app/HeadlessRunner.h"

#include "app/GameSession.h"
#include "app/ScenarioInput.h"
#include "app/SessionTrace.h"
#include "app/TraceWriter.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace App {

namespace {

constexpr std::uint64_t DefaultFrames = 600;

} // namespace

int RunHeadless(const CommandLine& commandLine, const HeadlessScenario& scenario) {
    GameSession::Options options;
    options.dataDir = commandLine.dataDir;
    options.profile = commandLine.profile;
    options.gameServiceUrl = commandLine.gameService;
    options.ads = ScenarioInput::AdOptions(scenario, false);
    // Headless frames outrun the network: each frame first waits for the requests in hand.
    options.waitForRequests = true;
    std::optional<GameSession> session;
    try {
        session.emplace(std::move(options));
    } catch (const SessionError& e) {
        std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
        return 2;
    }
    std::unique_ptr<SessionTrace> trace;
    if (commandLine.trace) {
        try {
            trace = std::make_unique<SessionTrace>(*session, std::make_unique<TraceWriter>(*commandLine.trace));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
            return 2;
        }
    }

    Engine::NullPlatform platform(static_cast<float>(scenario.dt), commandLine.dataDir, scenario.deviceLanguage);
    platform.SetScreenSize(scenario.screenWidth, scenario.screenHeight);

    int status = 0;
    try {
        ScenarioInput::PrepareServices(&scenario, session->GameServices());
    } catch (const std::exception& e) {
        // A player the backend refuses (a name too long for it): the scenario is at fault.
        std::fprintf(stderr, "brevantolmirade: invalid scenario: %s\n", e.what());
        status = 2;
    }
    // Filled only once Start has returned the runtime it needs. The script holds it by reference
    // and does nothing while it is empty, so it can be installed first.
    std::optional<ScenarioInput> input;
    platform.SetInputScript([&input, &platform](std::uint64_t frame, Engine::Input& in) {
        if (!input) return;
        input->Poll(frame, in);
        platform.SetApplicationPaused(input->Paused());
    });

    if (status == 0) {
        try {
            ScenarioInput::SeedRandomPicks();
            Engine::Runtime& runtime = session->Start(platform);
            input.emplace(runtime, scenario);
            if (trace) trace->FollowMessages();
            // Only a missing count becomes the default; 0 stays 0 and plays no frame.
            const std::uint64_t frames = scenario.frames.value_or(DefaultFrames);
            for (std::uint64_t i = 0; i < frames; ++i) session->Frame();
            session->WaitForSaves();
            if (trace) trace->End(runtime);
        } catch (const std::exception& e) {
            Engine::Log::Exception(e.what());
            std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
            status = 1;
        }
    }
    // The end line stays the last one.
    trace.reset();
    // The platform is declared after the session and so destroyed before it; stopping here
    // releases the runtime while its platform still exists.
    session->Stop();
    return status;
}

} // namespace App
