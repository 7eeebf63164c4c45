/*
 * Tests how GameSaveManager chooses between the local save.data and the saved game in the cloud,
 * and how it writes both. An embedded game service works in the same temporary folder that serves
 * as the data path, and helpers write and read either copy directly. Dropping the manager and
 * calling Load stands for a restart. A save starts with a SaveMessage on the hub: the local write
 * follows in the background, the cloud write at the next TickWithInterval, provided the player is
 * signed in then. The service answers when it is pumped, by a frame or by a helper.
 */
#include "game/managers/GameSaveManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/messages/SaveMessage.h"
#include "common/persistence/BinaryFileManager.h"
#include "game/models/GameSettings.h"
#include "sdk/gameservices/EmbeddedGameServices.h"
#include "sdk/gameservices/GameServicesPlatform.h"
#include "support/EngineHarness.h"
#include "support/TempFolder.h"
#include "support/UnreadableFiles.h"

using namespace Assets::Common::Scripts;
using Assets::Scripts::Managers::GameSaveManager;
using Assets::Scripts::Models::GameSettings;
using Assets::Scripts::Models::States::GameState;
using Sdk::GameServices::EmbeddedGameServices;
using Sdk::GameServices::FaultPlan;
using Sdk::GameServices::GameServicesPlatform;
using Sdk::GameServices::RequestStatus;
using Sdk::GameServices::SavedGameMetadata;
using Bytes = std::vector<std::uint8_t>;

namespace {

const std::string CloudName(GameSaveManager::CloudFileName);
// Counted in 100 ns ticks since year 1, so adding 10'000'000 moves a date by one second.
constexpr std::int64_t Jan2024 = 638396640000000000; // 2024-01-01T00:00:00Z

GameState StateOf(std::int64_t count, std::int64_t utcTicks) {
    GameState state;
    state.RoomState.AdsWatchedCount = count;
    state.LastSaveDate = Models::DateTimeOffset(utcTicks, 0);
    return state;
}

// Writes the record in the format the manager reads, so the bytes can serve as a cloud copy or,
// for another type such as GameSettings, as a well-formed record of the wrong class.
template <class T>
Bytes Encode(const T& record) {
    Bytes bytes;
    Serialization::RecordFormat<T>::Write(record, bytes);
    return bytes;
}

// Exposes the file store so a test can wait for the background write.
class InspectableSaveManager : public GameSaveManager {
public:
    using GameSaveManager::FileManager;
    using GameSaveManager::GameSaveManager;
};

class GameSaveManagerTest : public ::testing::Test {
protected:
    // folder is declared above h, so its path exists when the harness gets it. This makes the
    // manager's save.data the same file that WriteLocal and LoadLocal use.
    GameSaveManagerTest() : h(0.1f) { h.platform.SetDataPath(folder.Path()); }

    void SetUp() override {
        services = std::make_shared<EmbeddedGameServices>(folder.Path(), "Me");
        services->Initialize({true});
        GameServicesPlatform::Activate(services);
        h.runtime.AddFrameStartHook([this] { services->Pump(); });
        // SaveMessage is sent without a state; the manager saves the object registered as
        // BaseGameState, so tests change live and then send the message.
        Systems::DiContainer::RegisterInstance<Models::BaseGameState>(live);
    }
    void TearDown() override {
        manager.reset();
        GameServicesPlatform::Deactivate();
    }

    void SignIn() {
        services->Authenticate([](bool) {});
        // Pumped directly, so signing in takes no frame and does not move the game clock.
        services->Pump();
    }
    void Frames(int count) { h.Frames(count); }

    // Opens the saved game and returns its metadata, which reading, committing and checking the
    // played time all need. One pump has to bring the answer; without it value() throws
    // std::bad_optional_access.
    SavedGameMetadata OpenCloud() {
        std::optional<SavedGameMetadata> opened;
        services->OpenWithAutomaticConflictResolution(CloudName, Sdk::GameServices::DataSource::ReadCacheOrNetwork,
                                                      Sdk::GameServices::ConflictResolutionStrategy::UseLongestPlaytime,
                                                      [&](RequestStatus, const SavedGameMetadata& m) { opened = m; });
        services->Pump();
        return opened.value();
    }
    // Opens the game afresh for the commit and replaces both its bytes and its total played time,
    // ten minutes unless told otherwise.
    void WriteCloud(const Bytes& bytes, std::chrono::milliseconds played = std::chrono::minutes(10)) {
        std::optional<RequestStatus> status;
        services->CommitUpdate(OpenCloud(), {played, {}}, bytes,
                               [&](RequestStatus s, const SavedGameMetadata&) { status = s; });
        services->Pump();
        ASSERT_EQ(status, RequestStatus::Success);
    }
    // Returns an empty vector for a saved game that has had no write.
    Bytes ReadCloud() {
        std::optional<Bytes> bytes;
        services->ReadBinaryData(OpenCloud(), [&](RequestStatus, const Bytes& data) { bytes = data; });
        services->Pump();
        return bytes.value();
    }
    void WriteLocal(const GameState& state) {
        Managers::BinaryFileManager<GameState> file(folder.Path(), "save.data");
        file.Save(state);
        // Save writes in the background, so the file is complete only after this wait.
        file.Flush();
    }
    std::shared_ptr<GameState> LoadLocal() {
        return Managers::BinaryFileManager<GameState>(folder.Path(), "save.data").Load();
    }

    InspectableSaveManager& Manager() {
        // Made on first use, so a test can prepare files and sign-in before it exists. After
        // manager.reset() the next call builds a new one, as a restart would. It has to exist
        // before a SaveMessage is sent, or the message does not reach it.
        if (!manager) manager = std::make_unique<InspectableSaveManager>(nullptr, hub);
        return *manager;
    }
    // A new manager's Load after a sign-in that failed.
    std::shared_ptr<GameState> LoadSignedOut() {
        FaultPlan plan;
        plan.SignInOutcomes = {false};
        services->SetFaults(plan);
        // A failed attempt also ends an earlier successful sign-in, so this works after SignIn
        // too.
        SignIn();
        manager.reset();
        return Load();
    }
    // Runs Load and frames until it calls back; bounded.
    std::shared_ptr<GameState> Load() {
        std::shared_ptr<GameState> loaded;
        int calls = 0;
        Manager().Load([&](std::shared_ptr<GameState> state) {
            loaded = std::move(state);
            ++calls;
        });
        for (int frame = 0; frame < 20 && calls == 0; ++frame) Frames(1);
        // Further frames after the answer give a wrong second callback time to show up in calls.
        Frames(5);
        EXPECT_EQ(calls, 1);
        return loaded;
    }

    // Signed in with a count of 7 in the cloud, over a local save that cannot be used: the load answers
    // with the cloud's state and keeps the local file aside.
    void ExpectTheCloudStateOverABadLocalSave() {
        SignIn();
        WriteCloud(Encode(StateOf(7, Jan2024)));
        auto loaded = Load();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->RoomState.AdsWatchedCount, 7);
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "save.data.bad"));
    }

    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    TestSupport::EngineHarness h;
    std::shared_ptr<EmbeddedGameServices> services;
    Messaging::MessagingHub hub;
    GameState live;
    std::unique_ptr<InspectableSaveManager> manager;
};

TEST_F(GameSaveManagerTest, TheNewerCopyWinsAndTheCloudWinsTies) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> localTicks; // none: no local file
        std::int64_t cloudTicks;
        std::int64_t expectedCount; // local holds 5, cloud 7
    };
    const std::vector<Case> cases = {
        {"no local copy", std::nullopt, Jan2024, 7},
        {"equal dates", Jan2024, Jan2024, 7},
        {"local one second newer", Jan2024 + 10'000'000, Jan2024, 5},
        {"cloud one second newer", Jan2024, Jan2024 + 10'000'000, 7},
    };
    SignIn();
    for (const auto& c : cases) {
        // The cases share one folder, so a file left by the previous case must not count in this
        // one.
        std::filesystem::remove(folder.Path() / "save.data");
        if (c.localTicks) WriteLocal(StateOf(5, *c.localTicks));
        const auto cloudBytes = Encode(StateOf(7, c.cloudTicks));
        WriteCloud(cloudBytes);
        manager.reset();
        auto loaded = Load();
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->RoomState.AdsWatchedCount, c.expectedCount) << c.name;
        // Comparing raw bytes also catches a copy that was written again with just a new save
        // date.
        EXPECT_EQ(ReadCloud(), cloudBytes) << c.name << ": the cloud copy was rewritten at load";
    }
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Warning).empty());
}

TEST_F(GameSaveManagerTest, CloudFailuresFallBackToTheLocalCopyOrAFreshState) {
    struct Case {
        const char* name;
        std::optional<Bytes> cloud; // none: the read fails
        bool local;
        std::int64_t expectedCount;
        std::vector<std::string> warnings;
        std::size_t exceptions;
    };
    const Bytes random = {0x3a, 0x91, 0x00, 0xff, 0x17, 0x42, 0x08, 0xc3, 0x5e, 0x66};
    // The log tells the failures apart: a failed read and an empty game give a warning, the empty
    // one with status Success, random bytes give one logged exception, and a valid record of
    // another class gives neither.
    const std::vector<Case> cases = {
        {"read fails, no local", std::nullopt, false, 0, {"Error reading game: NetworkError"}, 0},
        {"read fails, local", std::nullopt, true, 5, {"Error reading game: NetworkError"}, 0},
        {"empty cloud game", Bytes{}, true, 5, {"Error reading game: Success"}, 0},
        {"random bytes", random, true, 5, {}, 1},
        {"another record class", Encode(GameSettings{}), true, 5, {}, 0},
    };
    SignIn();
    for (const auto& c : cases) {
        std::filesystem::remove(folder.Path() / "save.data");
        if (c.local) WriteLocal(StateOf(5, Jan2024));
        FaultPlan plan;
        // The cloud is written before the faults are set, so they affect the load alone.
        if (c.cloud) WriteCloud(*c.cloud);
        else plan.ReadFailure = RequestStatus::NetworkError;
        services->SetFaults(plan);
        logs.lines.clear();
        manager.reset();
        auto loaded = Load();
        services->SetFaults(FaultPlan{});
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->RoomState.AdsWatchedCount, c.expectedCount) << c.name;
        EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning), c.warnings) << c.name;
        EXPECT_EQ(logs.Texts(Engine::LogLevel::Exception).size(), c.exceptions) << c.name;
    }
}

TEST_F(GameSaveManagerTest, SignedOutLoadAnswersAtOnceWithTheLocalCopy) {
    WriteLocal(StateOf(9, Jan2024));
    std::shared_ptr<GameState> loaded;
    // Called without the Load helper, because that runs frames: here the callback has to come
    // before Load returns.
    Manager().Load([&](std::shared_ptr<GameState> state) { loaded = std::move(state); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->RoomState.AdsWatchedCount, 9);
    EXPECT_FALSE(loaded->RoomState.PlayerScore.has_value());
}

TEST_F(GameSaveManagerTest, AnUndecodableLocalSaveIsKeptAsideAndTheLoadStillAnswers) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // load.
    std::ofstream(folder.Path() / "save.data", std::ios::binary) << "not a record";
    ExpectTheCloudStateOverABadLocalSave();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "save.data"));
    const auto warnings = logs.Texts(Engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("kept aside as save.data.bad"), std::string::npos) << warnings[0];

    // Signed out and nothing else stored: a fresh state.
    std::ofstream(folder.Path() / "save.data", std::ios::binary) << "";
    auto fresh = LoadSignedOut();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->RoomState.AdsWatchedCount, 0);
    // An empty file counts as undecodable too. save.data.bad is still there from the first load,
    // so the second file gets another name and the first is not overwritten.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "save.data.bad2"));
}

TEST_F(GameSaveManagerTest, ALocalSaveThatCannotBeReadIsKeptAsideAndTheCloudCopyOrANewStateGoesOn) {
    SignIn();
    WriteCloud(Encode(StateOf(7, Jan2024)));
    for (const auto& unreadable : TestSupport::UnreadableFiles) {
        const auto file = folder.Path() / "save.data";
        std::filesystem::remove_all(file);
        // With the old one gone, each kind gets the name save.data.bad instead of a numbered one.
        std::filesystem::remove_all(folder.Path() / "save.data.bad");
        unreadable.make(file);
        const std::size_t warningsBefore = logs.Texts(Engine::LogLevel::Warning).size();
        manager.reset();
        auto loaded = Load();
        ASSERT_TRUE(loaded) << unreadable.name;
        EXPECT_EQ(loaded->RoomState.AdsWatchedCount, 7) << unreadable.name;
        const auto warnings = logs.Texts(Engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), warningsBefore + 1) << unreadable.name;
        EXPECT_NE(warnings.back().find("cannot be read"), std::string::npos) << warnings.back();
        EXPECT_NE(warnings.back().find("kept aside as save.data.bad"), std::string::npos) << warnings.back();
        // symlink_status does not follow links, so a kept symbolic link counts even when its
        // target is missing.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(folder.Path() / "save.data.bad")))
            << unreadable.name;

        // The next save lands where the unreadable one stood.
        Manager().SaveLocal(*loaded);
        Manager().FileManager().Flush();
        auto written = LoadLocal();
        ASSERT_TRUE(written) << unreadable.name;
        EXPECT_EQ(written->RoomState.AdsWatchedCount, 7) << unreadable.name;
    }

    // Signed out, nothing readable anywhere: a new state.
    std::filesystem::remove_all(folder.Path() / "save.data");
    TestSupport::UnreadableFiles[0].make(folder.Path() / "save.data");
    auto fresh = LoadSignedOut();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->RoomState.AdsWatchedCount, 0);
}

TEST_F(GameSaveManagerTest, ALocalSaveWithoutReadPermissionIsKeptAside) {
    if (!TestSupport::CanDenyReading()) GTEST_SKIP() << "root reads a file without read permission";
    TestSupport::MakeUnreadableByPermission(folder.Path() / "save.data");
    ExpectTheCloudStateOverABadLocalSave();
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning).size(), 1u);
}

TEST_F(GameSaveManagerTest, SavesWriteLocallyAtOnceAndTheCloudOncePerTick) {
    SignIn();
    Load();
    logs.lines.clear();
    live.RoomState.AdsWatchedCount = 2;
    hub.Send(Messaging::SaveMessage());
    live.RoomState.AdsWatchedCount = 4;
    hub.Send(Messaging::SaveMessage());
    live.RoomState.AdsWatchedCount = 6;
    hub.Send(Messaging::SaveMessage());
    // Waits for the background write; of the three saves the last one, with 6, has to be on disk.
    Manager().FileManager().Flush();
    EXPECT_EQ(LoadLocal()->RoomState.AdsWatchedCount, 6);
    EXPECT_GT(live.LastSaveDate.UtcTicks(), Jan2024);

    // The three messages left one pending cloud write, and the first tick uses it up.
    Manager().TickWithInterval();
    Manager().TickWithInterval(); // nothing pending any more
    Frames(5);
    const auto info = logs.Texts(Engine::LogLevel::Info);
    ASSERT_EQ(info.size(), 1u);
    // rfind with position 0 tests for a prefix; the middle of the line is not compared.
    EXPECT_EQ(info[0].rfind("Game [SavedGame name=GpgCloudSaveSystem-savedata", 0), 0u) << info[0];
    EXPECT_EQ(info[0].substr(info[0].size() - 8), " written");
    auto cloud = Serialization::RecordFormat<GameState>::Read(ReadCloud());
    EXPECT_EQ(cloud->RoomState.AdsWatchedCount, 6);
    EXPECT_EQ(cloud->LastSaveDate, live.LastSaveDate); // stamped again just before the cloud write
}

TEST_F(GameSaveManagerTest, PlayedTimeAddsWholeSecondsAndIsCarriedAcrossAFailedCommit) {
    SignIn();
    WriteCloud(Encode(StateOf(1, Jan2024)), std::chrono::minutes(10));
    Load();      // the played-time clock starts here
    Frames(200); // 20 s
    FaultPlan failing;
    failing.CommitFailure = RequestStatus::TimeoutError;
    services->SetFaults(failing);
    hub.Send(Messaging::SaveMessage());
    Manager().TickWithInterval();
    // Gives the commit time to fail, which must keep the 20 s already played for the next one.
    Frames(3);
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning), std::vector<std::string>{"Error saving game: TimeoutError"});

    services->SetFaults(FaultPlan{});
    Frames(194); // the commit below is computed about 40.5 s after the load
    hub.Send(Messaging::SaveMessage());
    Manager().TickWithInterval();
    Frames(3);
    // From the failed commit to this one pass 3 + 194 frames, 19.7 s. Counting only those would
    // give 19 s, and rounding the two parts down separately 20 + 19 = 39 s, so 40 s shows that the
    // fraction is carried along with the failed commit's time.
    EXPECT_EQ(OpenCloud().TotalTimePlayed, std::chrono::minutes(10) + std::chrono::seconds(40));
}

TEST_F(GameSaveManagerTest, ASignedOutTickDropsThePendingCloudWrite) {
    Load(); // signed out
    hub.Send(Messaging::SaveMessage());
    Manager().TickWithInterval(); // dropped: nobody is signed in
    SignIn();
    Manager().TickWithInterval(); // and it does not come back
    Frames(3);
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Info).empty());
    // Empty bytes show that the saved game was never written.
    EXPECT_TRUE(ReadCloud().empty());
}

} // namespace
