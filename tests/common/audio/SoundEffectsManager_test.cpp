/*
 * Plays short named effects through two voices and checks which voice sounds, what the observer is
 * told, when the device buzzes and how the music's gain moves. The fixture registers the manager
 * so that the tick system drives it; Play takes effect at once, while ducking and the silencing of
 * a playing voice are checked after frames have passed. The music source is separate from the
 * voices: the manager lowers its gain and leaves its volume alone. Effect names and ducking
 * changes go into one list, heard, so their order can be checked too.
 */
#include "support/EngineHarness.h"
#include "support/TestSettings.h"

#include "common/audio/SoundEffectsManager.h"
#include "common/core/DiContainer.h"
#include "common/core/TickSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Haptics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Assets::Common::Scripts;
using Engine::AudioClip;
using Engine::AudioSource;
using Managers::SoundEffectsManager;

// Installs itself as the haptics device for its own lifetime, so a test records from the point
// where it declares one. The destructor clears the device so that later calls can't reach a dead
// object. Two at once would displace each other.
class RecordingHaptics : public Engine::IHapticsDevice {
public:
    RecordingHaptics() { Engine::Haptics::SetDevice(this); }
    ~RecordingHaptics() override { Engine::Haptics::SetDevice(nullptr); }
    void Vibrate(int milliseconds) override { buzzes.push_back(milliseconds); }
    std::vector<int> buzzes;
};

// Tenth-of-a-second frames; two voices; "Tap" lasts 0.25 s, "Chime" 1 s and buzzes.
struct SoundEffects : ::testing::Test {
    SoundEffects() {
        Systems::DiContainer::RegisterInstance<Models::BaseGameSettings>(settings);
        auto owned = std::make_shared<SoundEffectsManager>(
            std::vector<AudioSource*>{&voiceA, &voiceB}, &music,
            std::vector<SoundEffectsManager::Effect>{
                {"Tap", std::make_shared<AudioClip>("Effects/Tap", 0.25f), 0},
                {"Chime", std::make_shared<AudioClip>("Effects/Chime", 1.0f), 30}});
        // The registry shares ownership and effects is a plain pointer to the same object, usable
        // while the engine's runtime lives. Registration comes before UpdateRegistrations, so the
        // frame run at the end already ticks the manager.
        effects = &Systems::DiContainer::RegisterInstance<SoundEffectsManager>(owned);
        effects->SetObserver({[this](const std::string& name) { heard.push_back(name); },
                              [this](bool ducked) { heard.push_back(ducked ? "ducked" : "restored"); }});
        ticks.UpdateRegistrations();
        engine.host->onUpdate = [this] { ticks.Tick(); };
        engine.Frames(1);
    }
    // A voice that has finished or been stopped gives "-" even if a clip is still set on it, and a
    // voice that never had a clip isn't asked for a name.
    static std::string ClipOf(const AudioSource& voice) { return voice.IsPlaying() ? voice.Clip()->Name() : "-"; }

    TestSupport::EngineHarness engine{0.1f};
    Systems::TickSystem ticks;
    std::shared_ptr<TestSupport::TestSettings> settings = std::make_shared<TestSupport::TestSettings>();
    Engine::GameObject& host = engine.runtime.ActiveScene().CreateObject("Sound");
    AudioSource& music = host.AddComponent<AudioSource>();
    AudioSource& voiceA = host.AddComponent<AudioSource>();
    AudioSource& voiceB = host.AddComponent<AudioSource>();
    SoundEffectsManager* effects = nullptr;
    std::vector<std::string> heard;
};

TEST_F(SoundEffects, OverlappingEffectsTakeFreeVoicesThenTheOneFurthestIn) {
    effects->Play("Chime");
    engine.Frames(2);
    effects->Play("Tap");
    EXPECT_EQ(ClipOf(voiceA), "Effects/Chime");
    EXPECT_EQ(ClipOf(voiceB), "Effects/Tap");
    EXPECT_FLOAT_EQ(voiceB.Volume(), SoundEffectsManager::EffectVolume);
    // The chime has now played 0.3 s of 1 s and the first tap 0.1 s of 0.25 s. By share of its
    // length the tap is further on (0.4 against 0.3), so the chime giving way shows that seconds
    // played decide.
    engine.Frames(1);
    // Both sound: the chime, 0.3 s in, is further in than the tap and gives way.
    effects->Play("Tap");
    EXPECT_EQ(ClipOf(voiceA), "Effects/Tap");
    EXPECT_EQ(ClipOf(voiceB), "Effects/Tap");
    // Puts the tap on voiceB 0.4 s in, past its 0.25 s.
    engine.Frames(3);
    EXPECT_EQ(ClipOf(voiceB), "-") << "an effect falls silent at its end";
    EXPECT_EQ(heard, (std::vector<std::string>{"Chime", "Tap", "Tap"}));
}

TEST_F(SoundEffects, NothingIsHeardWithSoundOffOrAwayAndSwitchingOffSilencesThePlaying) {
    RecordingHaptics haptics;
    effects->Play("Chime");
    settings->IsSoundEnabled = false;
    engine.Frames(1);
    EXPECT_EQ(ClipOf(voiceA), "-") << "switched off under a playing effect";
    effects->Play("Chime");
    // Sound goes back on before the pause, so the pause alone has to refuse the next chime.
    // Refused effects are dropped, not kept for later: heard gains just the tap, which is set up
    // with 0 and adds no buzz.
    settings->IsSoundEnabled = true;
    engine.platform.SetApplicationPaused(true);
    engine.Frames(1);
    effects->Play("Chime");
    engine.platform.SetApplicationPaused(false);
    engine.Frames(1);
    effects->Play("Tap");
    EXPECT_EQ(heard, (std::vector<std::string>{"Chime", "Tap"}));
    EXPECT_EQ(haptics.buzzes, (std::vector<int>{30})) << "the buzz goes with its sound only";
}

TEST_F(SoundEffects, AnUnknownEffectIsWarnedAboutOnceAndPlaysNothing) {
    TestSupport::LogCapture log;
    effects->Play("Fanfare");
    effects->Play("Fanfare");
    EXPECT_EQ(log.Texts(Engine::LogLevel::Warning), (std::vector<std::string>{"No sound effect 'Fanfare'"}));
    EXPECT_EQ(ClipOf(voiceA), "-");
    EXPECT_TRUE(heard.empty());
}

TEST_F(SoundEffects, TheMusicDucksWhileTheConditionHoldsAndComesBackAfter) {
    bool video = false;
    // The flag is captured by reference, so a change to it counts the next time the manager asks,
    // during a frame.
    effects->DuckWhile([&video] { return video; });
    music.SetVolume(0.5f);
    video = true;
    std::vector<float> gains;
    // gains[0] is one frame in and must be partway down; gains[2] is 0.3 s in and must have
    // reached the bottom.
    for (int i = 0; i < 4; ++i) {
        engine.Frames(1);
        gains.push_back(music.Gain());
    }
    EXPECT_TRUE(effects->MusicDucked());
    EXPECT_LT(gains[0], 1.0f);
    EXPECT_GT(gains[0], SoundEffectsManager::DuckedGain) << "the way down takes a few frames";
    EXPECT_FLOAT_EQ(gains[2], SoundEffectsManager::DuckedGain) << "down after DuckSeconds";
    EXPECT_FLOAT_EQ(music.Volume(), 0.5f) << "the music's own volume is its manager's";
    video = false;
    engine.Frames(4);
    EXPECT_FLOAT_EQ(music.Gain(), 1.0f);
    // The condition held for four frames, yet there is one entry each way: the observer is told of
    // changes, not of the state on each frame.
    EXPECT_EQ(heard, (std::vector<std::string>{"ducked", "restored"}));
}

} // namespace
