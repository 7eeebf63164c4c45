// The game session in this process, as a driver runs it: start, frames, stop, and a second session after it.

#include "support/EngineHarness.h"
#include "support/TempFolder.h"

#include "app/GameSession.h"
#include "common/core/DiContainer.h"
#include "common/core/IMessagingSubscriber.h"
#include "common/core/MessagingHub.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Runtime.h"
#include "sdk/ads/AdsPlatform.h"
#include "sdk/gameservices/GameServicesPlatform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using App::GameSession;
using Assets::Common::Scripts::Messaging::IHubMessage;
using Assets::Common::Scripts::Messaging::MessagingHub;
using Assets::Common::Scripts::Systems::DiContainer;

// Remembers that the interface has opened. The flag is never cleared, so each run of the test
// needs a fresh watcher.
struct InterfaceOpened : Assets::Common::Scripts::Messaging::IMessagingSubscriber {
    std::vector<std::string> names{"PlayStartUiAnimationMessage"};
    bool opened = false;
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const IHubMessage&) override { opened = true; }
};

// Sets the folder alone; the other options keep their defaults.
GameSession::Options In(const std::filesystem::path& folder) {
    GameSession::Options options;
    options.dataDir = folder;
    return options;
}

// These three are shared by the whole process, so anything a session left in them would meet the
// next session.
bool Clean() {
    return DiContainer::GetRegistrations().empty() && !Sdk::Ads::AdsPlatform::IsActive() &&
           !Sdk::GameServices::GameServicesPlatform::IsActive();
}

// Both runs use one folder and one process: the second meets the files of the first and would also
// meet any global state it left behind.
TEST(GameSession, PlaysToTheOpenInterfaceAndStopsSoCleanlyThatASecondSessionPlaysAgain) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    const auto data = folder.Path() / "data"; // made by the session
    for (int run = 0; run < 2; ++run) {
        GameSession session(In(data));
        Engine::NullPlatform platform(1.0f / 60.0f, data);
        int hookFrames = 0;
        session.OnFrameStart([&] { ++hookFrames; });
        session.Start(platform);
        InterfaceOpened watch;
        DiContainer::Resolve<MessagingHub>().Subscribe(watch);
        int frames = 0;
        // The limit of 1200 frames is 20 seconds at 60 per second, so a start that hangs fails the
        // check below instead of looping forever.
        for (; frames < 1200 && !watch.opened; ++frames) session.Frame();
        EXPECT_TRUE(watch.opened) << "run " << run;
        // The hook runs exactly once per Frame call, and not during Start.
        EXPECT_EQ(hookFrames, frames);
        EXPECT_TRUE(Sdk::GameServices::GameServicesPlatform::IsActive());
        DiContainer::Resolve<MessagingHub>().UnSubscribe(watch);

        session.Stop();
        EXPECT_FALSE(session.Running());
        EXPECT_TRUE(Clean()) << "run " << run;
        EXPECT_THROW(session.Runtime(), std::logic_error);
    }
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty());
}

TEST(GameSession, ABackendThatCannotStartOrAnUnusableFolderIsASessionErrorWithTheReason) {
    TestSupport::TempFolder folder;
    // A plain file where a parent folder is needed: "file/data" cannot be created beneath it.
    std::ofstream(folder.Path() / "file") << "x";
    struct Case {
        std::filesystem::path data;
        std::optional<std::string> url;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {folder.Path() / "file" / "data", std::nullopt, "cannot use the data folder"},
        {folder.Path() / "data", "ftp://example", "http://"},
    };
    for (const auto& c : cases) {
        GameSession::Options options = In(c.data);
        options.gameServiceUrl = c.url;
        try {
            // The error has to come from the constructor, since Start is never called here.
            // Reaching the next line is itself the failure.
            GameSession session(std::move(options));
            ADD_FAILURE() << "started in " << c.data;
        } catch (const App::SessionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // A constructor that throws gets no Stop and no destructor call for the session, so it
        // must have undone its own registrations.
        EXPECT_TRUE(Clean());
    }
}

} // namespace
