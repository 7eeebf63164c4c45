/*
 * Routes a session's log, hub messages and sounds into one trace writer. The constructor redirects
 * the log and hooks the frame clock, FollowMessages attaches to the hub and the sound manager, and
 * End writes the closing summary. The destructor undoes the log, hub and sound hooks.
 */
#include "app/SessionTrace.h"

#include "app/EndSummary.h"
#include "app/GameSession.h"
#include "app/MessageFields.h"
#include "common/audio/SoundEffectsManager.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace App {

namespace {

using Assets::Common::Scripts::Messaging::IHubMessage;
using Assets::Common::Scripts::Messaging::MessagingHub;
using Assets::Common::Scripts::Systems::DiContainer;

} // namespace

SessionTrace::SessionTrace(GameSession& session, std::unique_ptr<TraceWriter> traceWriter)
    : writer(std::move(traceWriter)) {
    Engine::Log::SetStderrEnabled(false);
    // The callback reaches the writer through `this`, so the destructor has to remove it by the id
    // kept here.
    logObserver = Engine::Log::AddObserver(
        [this](Engine::LogLevel level, std::string_view text) { writer->Log(Engine::LogLevelName(level), text); });
    // The session keeps its frame-start hooks: this one outlives the trace harmlessly.
    session.OnFrameStart([&session, weak = std::weak_ptr<TraceWriter>(writer)] {
        // The lock fails once the trace has released its writer, which turns the remaining hook
        // into a no-op.
        if (auto trace = weak.lock()) {
            const Engine::Clock& clock = session.Runtime().GetClock();
            trace->SetClock(clock.frameIndex, clock.gameTime);
        }
    });
}

SessionTrace::~SessionTrace() {
    Engine::Log::RemoveObserver(logObserver);
    Engine::Log::SetStderrEnabled(true);
    // The hub's observer holds a raw writer pointer, so it is cleared before the members go; the
    // check covers a hub that isn't registered.
    if (DiContainer::IsRegistered<MessagingHub>()) DiContainer::Resolve<MessagingHub>().SetObserver(nullptr);
    TraceSounds(nullptr);
}

void TraceSounds(TraceWriter* writer) {
    using Assets::Common::Scripts::Managers::SoundEffectsManager;
    // Without a registered manager nothing is attached, and a later registration needs another
    // call.
    if (!DiContainer::IsRegistered<SoundEffectsManager>()) return;
    // With a null writer both callbacks stay unset, and this empty observer is what gets
    // installed.
    SoundEffectsManager::Observer observer;
    if (writer) {
        observer.Played = [writer](const std::string& effect) { writer->Sound(effect); };
        observer.Ducked = [writer](bool ducked) { writer->MusicDucked(ducked); };
    }
    DiContainer::Resolve<SoundEffectsManager>().SetObserver(std::move(observer));
}

void SessionTrace::FollowMessages() {
    // Resolved without a check, unlike in the destructor: the hub must already be registered.
    DiContainer::Resolve<MessagingHub>().SetObserver([trace = writer.get()](const IHubMessage& message) {
        trace->Message(message.GetClassName(), MessageFields(message));
    });
    TraceSounds(writer.get());
}

void SessionTrace::End(Engine::Runtime& runtime) { writer->End(EndSummary(&runtime)); }

} // namespace App
