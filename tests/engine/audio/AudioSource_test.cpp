/*
 * Checks how an audio source keeps its playback position and what it tells the audio device. Time
 * advances only through engine frames of a quarter of a second, so positions can be compared
 * exactly. A recording device turns each call it receives into a short string, and the tests
 * compare the whole sequence, including its order. Tests that don't create that device run with
 * none registered by them.
 */
#include "support/EngineHarness.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/IAudioDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::AudioClip;
using Engine::AudioSource;
using TestSupport::EngineHarness;

class RecordingDevice : public Engine::IAudioDevice {
public:
    // Registration lasts exactly as long as the object. As a local in a test it unregisters before
    // the fixture's engine is torn down.
    RecordingDevice() { Engine::Audio::SetDevice(this); }
    ~RecordingDevice() override { Engine::Audio::SetDevice(nullptr); }

    void Play(const AudioSource&, const AudioClip& clip, double offset) override {
        // Offsets and volumes are written as whole hundredths, cut rather than rounded, so 0.25
        // becomes "@25".
        calls.push_back("play " + clip.Name() + " @" + std::to_string(static_cast<int>(offset * 100)));
    }
    void Pause(const AudioSource&) override { calls.push_back("pause"); }
    void Stop(const AudioSource&) override { calls.push_back("stop"); }
    void SetVolume(const AudioSource&, float v) override {
        calls.push_back("volume " + std::to_string(static_cast<int>(v * 100)));
    }
    std::vector<std::string> calls;
};

// Quarter-second frames: real time advances 0.25 s per frame.
struct AudioSourceTest : ::testing::Test {
    EngineHarness engine{0.25f};
    // Initialised after the engine because it is created in the engine's scene; the scene owns it,
    // so this is only a reference.
    AudioSource& source = engine.runtime.ActiveScene().CreateObject("Music").AddComponent<AudioSource>();
    std::shared_ptr<const AudioClip> clip = std::make_shared<AudioClip>("Theme", 1.0f);
};

TEST_F(AudioSourceTest, PlayingClipFallsSilentOnceItsLengthHasPassed) {
    engine.Frames(1);
    source.SetClip(clip);
    source.Play();
    std::vector<bool> playing;
    for (int i = 0; i < 5; ++i) {
        // Sampled before the frame, so the samples fall at 0, 0.25, 0.5, 0.75 and 1.0 seconds. The
        // last one hits the clip's full length and is already silent.
        playing.push_back(source.IsPlaying());
        engine.Frames(1);
    }
    EXPECT_EQ(playing, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_DOUBLE_EQ(source.PlaybackTime(), 1.0);
}

TEST_F(AudioSourceTest, PauseKeepsThePositionAndOnlyUnPauseResumesIt) {
    engine.Frames(1);
    source.SetClip(clip);
    source.Play();
    engine.Frames(2);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    // These two seconds would run well past the end of the clip if the pause did not hold the
    // position at 0.5.
    engine.Frames(8);
    EXPECT_DOUBLE_EQ(source.PlaybackTime(), 0.5);

    source.UnPause();
    engine.Frames(1);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_DOUBLE_EQ(source.PlaybackTime(), 0.75);

    source.Pause();
    // Playing from a pause starts over at 0, where resuming would have continued from 0.75.
    source.Play();
    EXPECT_DOUBLE_EQ(source.PlaybackTime(), 0.0);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioSourceTest, WithoutClipNothingPlaysAndVolumeIsClamped) {
    engine.Frames(1);
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
    source.SetVolume(1.5f);
    EXPECT_EQ(source.Volume(), 1.0f);
    source.SetVolume(-2);
    EXPECT_EQ(source.Volume(), 0.0f);

    source.SetClip(clip);
    source.Play();
    source.SetClip(std::make_shared<AudioClip>("Other", 3.0f));
    EXPECT_FALSE(source.IsPlaying()) << "a new clip stops the old one";
}

TEST_F(AudioSourceTest, DeviceHearsPlaybackChangesAndTheSourcesEnd) {
    RecordingDevice device;
    engine.Frames(1);
    source.SetClip(clip);
    source.SetVolume(0.5f);
    source.Play();
    engine.Frames(1);
    source.Pause();
    source.UnPause();
    engine.runtime.Destroy(source.GetGameObject());
    engine.Frames(1);
    // The volume is sent when it is set and again just before playback starts. Resuming sends only
    // a play call, with the position of 0.25 reached before the pause.
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"volume 50", "volume 50", "play Theme @0", "pause", "play Theme @25", "stop"}));
}

TEST_F(AudioSourceTest, DeviceHearsVolumeTimesGainWhicheverChanges) {
    RecordingDevice device;
    engine.Frames(1);
    source.SetClip(clip);
    source.SetGain(0.5f);
    source.SetVolume(0.8f);
    source.Play();
    source.SetGain(2.0f); // clamped
    EXPECT_EQ(source.Volume(), 0.8f) << "the gain leaves the volume as its owner set it";
    EXPECT_EQ(source.Gain(), 1.0f);
    // Each volume is the product: 1 * 0.5, then 0.8 * 0.5, which is repeated when playback starts,
    // and finally 0.8 * 1 with the gain cut to its maximum.
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"volume 50", "volume 40", "volume 40", "play Theme @0", "volume 80"}));
}

} // namespace
