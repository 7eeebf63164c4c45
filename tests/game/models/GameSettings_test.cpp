/*
 * Checks how settings are loaded, changed and written back through SettingsManager, with a
 * temporary folder as the game's data path. A test may put a settings.data file there first, then
 * builds a manager on the fixture's hub and pool and calls Load, which also registers objects in
 * the static DiContainer. Changes are observed in two places: the messages that reach the
 * Recorder, and the file itself, read only after Flush.
 */
#include "common/persistence/SettingsManager.h"

#include "game/models/GameRecords.h"
#include "support/EngineHarness.h"
#include "support/RecordBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace Assets::Common::Scripts;
using Assets::Scripts::Models::GameSettings;
using Managers::SettingsManager;

namespace {

// Keeps what the hub delivers so a test can compare it afterwards. Notify receives the base
// message type and tells the two kinds apart by dynamic_cast, so a new kind needs both a cast
// there and its name in the list below.
class Recorder : public Messaging::IMessagingSubscriber {
public:
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Messaging::IHubMessage& message) override {
        if (auto* language = dynamic_cast<const Messaging::LanguageChangedMessage*>(&message))
            languages.push_back(language->Language);
        if (auto* sound = dynamic_cast<const Messaging::SoundSettingsUpdateMessage*>(&message)) {
            sounds.push_back(*sound);
            if (onSound) onSound();
        }
    }
    std::function<void()> onSound; // runs inside the announcement
    std::vector<std::string> names{"LanguageChangedMessage", "SoundSettingsUpdateMessage"};
    std::vector<int> languages;
    std::vector<Messaging::SoundSettingsUpdateMessage> sounds;
};

class SettingsManagerTest : public ::testing::Test {
protected:
    SettingsManagerTest() {
        engine.platform.SetDataPath(folder);
        hub.Subscribe(recorder);
    }
    // The recorder is the last member and so is destroyed before the hub; it has to be
    // unsubscribed while both still exist. Waiting for the pool lets outstanding work finish
    // before the temporary folder goes.
    ~SettingsManagerTest() override {
        hub.UnSubscribe(recorder);
        pool.WaitIdle();
    }
    void WriteSettingsFile(const std::vector<std::uint8_t>& bytes) {
        std::ofstream(folder / "settings.data", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Declaration order matters here: folder is initialised from temp, and the engine, declared
    // first, is destroyed after everything that runs on it.
    TestSupport::EngineHarness engine;
    TestSupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    Engine::WorkerPool pool{1};
    Messaging::MessagingHub hub;
    Recorder recorder;
};

} // namespace

TEST_F(SettingsManagerTest, AFirstStartTakesTheDeviceLanguageRussianOrElseEnglish) {
    // Pairs of device language and expected setting: 30 and 10 are kept, while the others fall
    // back to 10, even 31, right next to 30.
    const std::pair<int, int> cases[] = {{30, 30}, {10, 10}, {13, 10}, {0, 10}, {31, 10}};
    for (const auto& [device, expected] : cases) {
        // Load registers its objects, and registering them a second time throws, so each pass has
        // to start with an empty container.
        Systems::DiContainer::Clear();
        engine.platform.SetSystemLanguage(device);
        SettingsManager<GameSettings> manager(hub, pool);
        const auto settings = manager.Load();
        EXPECT_EQ(settings->Language, expected) << "device language " << device;
        EXPECT_TRUE(settings->IsSoundEnabled);
        // Addresses are compared, not values: both settings types must resolve to the very object
        // that Load returned.
        EXPECT_EQ(&Systems::DiContainer::Resolve<GameSettings>(), settings.get());
        EXPECT_EQ(&Systems::DiContainer::Resolve<Models::BaseGameSettings>(), settings.get());
        EXPECT_EQ(&Systems::DiContainer::Resolve<Contracts::ISettingsManager>(), &manager);
        // The container resolves to this pass's manager, which is destroyed at the end of the loop
        // body, so it is emptied first.
        Systems::DiContainer::Clear();
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.data")) << "loading writes nothing";
}

TEST_F(SettingsManagerTest, LoadsTheStoredSettingsWhateverTheDevice) {
    WriteSettingsFile(TestSupport::ReferenceRecord("settings-foreign-platform.data"));
    SettingsManager<GameSettings> manager(hub, pool);
    const auto settings = manager.Load();
    EXPECT_EQ(settings->Language, 30);
    // A first start has the sound on, so false can only have come from the file.
    EXPECT_FALSE(settings->IsSoundEnabled);
}

TEST_F(SettingsManagerTest, SwitchingTheLanguageAnnouncesAndSavesIt) {
    SettingsManager<GameSettings> manager(hub, pool);
    manager.Load();
    EXPECT_EQ(manager.SwitchLanguage(30), 30);
    EXPECT_EQ(recorder.languages, std::vector<int>{30});
    manager.Flush();
    // The qualified call goes to the base class's Load and reads the file back; calling
    // manager.Load() again would throw in the registry.
    EXPECT_EQ(manager.BinaryFileManager<GameSettings>::Load()->Language, 30);
}

TEST_F(SettingsManagerTest, SwitchingTheSoundOffSavesItThenAnnouncesIt) {
    SettingsManager<GameSettings> manager(hub, pool);
    manager.Load();
    // Flushes before reading, so the bytes are those of the finished save. A missing file gives an
    // empty vector, which cannot equal the encoded record below.
    auto onDisk = [&] {
        manager.Flush();
        std::ifstream in(folder / "settings.data", std::ios::binary);
        return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    std::vector<std::uint8_t> whenAnnounced;
    // Reads the file from inside the announcement. Had the message come before the save, these
    // bytes would still lack the muted settings, even though the later read of the file would
    // match.
    recorder.onSound = [&] { whenAnnounced = onDisk(); };
    manager.UpdateAudio(false);
    ASSERT_EQ(recorder.sounds.size(), 1u);
    EXPECT_FALSE(recorder.sounds[0].Enabled);
    EXPECT_FALSE(recorder.sounds[0].AudioClips.has_value());
    const std::vector<std::uint8_t> bytes = onDisk();
    GameSettings expected;
    expected.Language = 10;
    expected.IsSoundEnabled = false;
    std::vector<std::uint8_t> encoded;
    Serialization::RecordFormat<GameSettings>::Write(expected, encoded);
    EXPECT_EQ(bytes, encoded);
    EXPECT_EQ(whenAnnounced, encoded) << "announced before the muted settings were saved";
}

TEST_F(SettingsManagerTest, AnUndecodableFileIsKeptAsideAndTheDefaultsUsed) {
    TestSupport::LogCapture log;
    auto bytes = TestSupport::ReferenceRecord("settings-russian-muted.data");
    // Cutting the record in half leaves a file that starts properly but ends too early, so
    // decoding fails partway through.
    bytes.resize(bytes.size() / 2);
    WriteSettingsFile(bytes);
    engine.platform.SetSystemLanguage(30);
    SettingsManager<GameSettings> manager(hub, pool);
    const auto settings = manager.Load();
    EXPECT_EQ(settings->Language, 30);
    EXPECT_TRUE(settings->IsSoundEnabled);
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.data"));
    // The size is that of the shortened record, so the file set aside is complete.
    EXPECT_EQ(std::filesystem::file_size(folder / "settings.data.bad"), bytes.size());
    const auto warnings = log.Texts(Engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("settings.data.bad"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("offset "), std::string::npos) << warnings[0];
}

TEST_F(SettingsManagerTest, AStoredGameStateIsNoSettingsRecord) {
    WriteSettingsFile(TestSupport::ReferenceRecord("gamestate-typical.data"));
    engine.platform.SetSystemLanguage(10);
    SettingsManager<GameSettings> manager(hub, pool);
    // The game state decodes, only to another class, so the device language is used as on a first
    // start, but the file keeps its name.
    EXPECT_EQ(manager.Load()->Language, 10);
    EXPECT_TRUE(std::filesystem::exists(folder / "settings.data")) << "a readable file of another class stays";
}

TEST_F(SettingsManagerTest, LoadingTwiceFailsInTheRegistry) {
    SettingsManager<GameSettings> manager(hub, pool);
    manager.Load();
    EXPECT_THROW(manager.Load(), std::logic_error);
}
