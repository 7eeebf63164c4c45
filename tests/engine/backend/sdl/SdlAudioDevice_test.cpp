#include "engine/backend/sdl/SdlAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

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
        try {
            device = std::make_unique<Engine::SdlAudioDevice>(folder.Path());
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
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

} // namespace
