#include "engine/backend/sdl/SdlAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One second of a quiet tone, 44.1 kHz mono 16-bit.
void WriteTone(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream o(file, std::ios::binary);
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const std::uint32_t frames = 44100;
    o << "RIFF";
    put(36 + frames * 2, 4);
    o << "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
    o << "data";
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) put(static_cast<std::uint16_t>((i % 100) * 20), 2);
}

class SdlAudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        WriteTone(folder.Path() / "Music" / "Tone.wav");
        device = std::make_unique<Engine::SdlAudioDevice>(folder.Path());
        if (!device->Opened()) GTEST_SKIP() << "no sound output here";
    }
    TestSupport::TempFolder folder;
    std::unique_ptr<Engine::SdlAudioDevice> device;
    Engine::AudioSource source; // never attached: the device only uses it as a key
};

TEST_F(SdlAudioDeviceTest, PlaysPausesResumesFromAnOffsetAndStops) {
    Engine::AudioClip tone("Music\\Tone", 1.0f);
    EXPECT_EQ(device->ClipPath(tone.Name()), folder.Path() / "Music" / "Tone.wav");
    device->Play(source, tone, 0);
    EXPECT_TRUE(device->IsSounding(source));
    device->Pause(source);
    EXPECT_FALSE(device->IsSounding(source));
    device->Play(source, tone, 0.5); // resume half-way
    EXPECT_TRUE(device->IsSounding(source));
    device->Play(source, tone, 2.0); // past the end: nothing to play
    EXPECT_FALSE(device->IsSounding(source));
    device->Play(source, tone, 0);
    device->Stop(source);
    EXPECT_FALSE(device->IsSounding(source));
}

TEST_F(SdlAudioDeviceTest, AClipWithoutAFileStaysSilent) {
    Engine::AudioClip missing("Music/Nothing", 3.0f);
    device->Play(source, missing, 0);
    EXPECT_FALSE(device->IsSounding(source));
    device->SetVolume(source, 0.5f);
    device->Stop(source);
}

// A machine without sound output: the warnings the device logs meanwhile are kept.
class SdlAudioDeviceWithoutOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* before = std::getenv("SDL_AUDIODRIVER")) saved = before;
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        observer = Engine::Log::AddObserver([this](Engine::LogLevel level, std::string_view text) {
            if (level == Engine::LogLevel::Warning) warnings.emplace_back(text);
        });
        WriteTone(folder.Path() / "Music" / "Tone.wav");
    }
    void TearDown() override {
        Engine::Log::RemoveObserver(observer);
        if (saved) setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
    std::optional<std::string> saved;
    std::vector<std::string> warnings;
    int observer = 0;
    TestSupport::TempFolder folder;
};

// The output opens on its own thread; without one, every call is silent and the first that needs
// it says so once, whatever was asked before the opening ended. (The fixture's devices open when
// first needed, on the caller's thread.)
TEST_F(SdlAudioDeviceWithoutOutput, EveryCallIsSilentAndSaysSoOnce) {
    {
        Engine::SdlAudioDevice device(folder.Path());
        device.StartOpening();
        Engine::AudioSource source;
        Engine::AudioClip tone("Music\\Tone", 1.0f);
        device.SetVolume(source, 0.5f); // may come while the output is still opening
        device.Play(source, tone, 0);
        EXPECT_FALSE(device.IsSounding(source));
        device.Pause(source);
        device.Play(source, tone, 0.5);
        device.Stop(source);
        EXPECT_FALSE(device.Opened());
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("No sound output"), std::string::npos) << warnings[0];
}

// A source destroyed before the output opens is stopped on the frame's thread: that must neither
// open the output there nor wait for it (here an opening would say that there is no output).
TEST_F(SdlAudioDeviceWithoutOutput, StoppingASourceLeavesTheOpeningAlone) {
    Engine::SdlAudioDevice device(folder.Path());
    Engine::AudioSource source;
    device.SetVolume(source, 0.5f); // the device now keeps a voice for the source
    device.Stop(source);
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    EXPECT_FALSE(device.Opened());
    EXPECT_EQ(warnings.size(), 1u);
}

} // namespace
