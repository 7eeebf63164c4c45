#include "app/SessionTrace.h"

#include "app/EndSummary.h"
#include "app/GameSession.h"
#include "app/MessageFields.h"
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
    logObserver = Engine::Log::AddObserver(
        [this](Engine::LogLevel level, std::string_view text) { writer->Log(Engine::LogLevelName(level), text); });
    // The session keeps its frame-start hooks: this one outlives the trace harmlessly.
    session.OnFrameStart([&session, weak = std::weak_ptr<TraceWriter>(writer)] {
        if (auto trace = weak.lock()) {
            const Engine::Clock& clock = session.Runtime().GetClock();
            trace->SetClock(clock.frameIndex, clock.gameTime);
        }
    });
}

SessionTrace::~SessionTrace() {
    Engine::Log::RemoveObserver(logObserver);
    Engine::Log::SetStderrEnabled(true);
    if (DiContainer::IsRegistered<MessagingHub>()) DiContainer::Resolve<MessagingHub>().SetObserver(nullptr);
}

void SessionTrace::FollowMessages() {
    DiContainer::Resolve<MessagingHub>().SetObserver([trace = writer.get()](const IHubMessage& message) {
        trace->Message(message.GetClassName(), MessageFields(message));
    });
}

void SessionTrace::End(Engine::Runtime& runtime) { writer->End(EndSummary(&runtime)); }

} // namespace App
