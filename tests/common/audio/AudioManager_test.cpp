/*
 * Runs the music manager on a simulated clock and checks which clip is set on the audio source,
 * how loud it is and whether it sounds. A test starts the music with Play or with a settings
 * message sent through the hub, moves time on with engine.Frames, then reads the source that was
 * handed to the manager. Managers from Make get no ticks, which is enough for fades and messages.
 * Those from MakeTicked are registered and ticked from the host's update, which is what starts a
 * new clip after one has ended.
 */
#include "support/EngineHarness.h"
#include "support/TestSettings.h"

#include "common/audio/AudioManager.h"
#include "common/core/DiContainer.h"
#include "common/core/TickSystem.h"
#include "common/messages/SoundSettingsUpdateMessage.h"
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Assets::Common::Scripts;
using Engine::AudioClip;
using Engine::AudioClipPtr;
using Managers::AudioManager;

// Tenth-of-a-second frames: a fade of 0.5 s takes five. Clips last 1.5 s.
struct Music : ::testing::Test {
    // Members are initialised before this body runs, so the engine's runtime is already there to
    // take the registration. The update hook is what lets engine.Frames drive the tick system.
    Music() {
        Systems::DiContainer::RegisterInstance<Models::BaseGameSettings>(settings);
        engine.host->onUpdate = [this] { ticks.Tick(); };
    }

    // The fixture owns this manager and nothing ticks it. Being the last member, it is destroyed
    // first, ahead of the source, factory and hub it was given.
    AudioManager& Make(std::optional<AudioManager::AudioClips> clips) {
        manager = std::make_unique<AudioManager>(hub, source, factory, std::move(clips));
        return *manager;
    }
    // The tick system drives the manager, as the host does every frame.
    AudioManager& MakeTicked(std::optional<AudioManager::AudioClips> clips) {
        // The registry shares ownership, so the returned reference stays valid after this local
        // pointer is gone.
        auto owned = std::make_shared<AudioManager>(hub, source, factory, std::move(clips));
        Systems::DiContainer::RegisterInstance<AudioManager>(owned);
        // Has to follow the registration, so that the tick system finds the new listener.
        ticks.UpdateRegistrations();
        return *owned;
    }
    // The tests check the source right after this returns, with no frame between, so they rely on
    // the manager acting within Send. Leaving clips out keeps the current track list: after false
    // and then true, a manager made with a and b can still switch to the other one.
    void SendSound(bool enabled, std::optional<AudioManager::AudioClips> clips = std::nullopt) {
        Messaging::SoundSettingsUpdateMessage message;
        message.Enabled = enabled;
        message.AudioClips = std::move(clips);
        hub.Send(message);
    }
    // Names the clip set on the source, sounding or not. A paused or finished clip still counts
    // until it is replaced or cleared.
    std::string Playing() const { return source.Clip() ? source.Clip()->Name() : "(none)"; }

    // Before the runtime, whose registry releases the managers registered here and they leave the hub.
    Messaging::MessagingHub hub;
    // The factory and the source below are built from this member, so it must stay declared above
    // them.
    TestSupport::EngineHarness engine{0.1f};
    Coroutines::CoroutineFactory factory{*engine.host};
    Systems::TickSystem ticks;
    std::shared_ptr<TestSupport::TestSettings> settings = std::make_shared<TestSupport::TestSettings>();
    Engine::AudioSource& source =
        engine.runtime.ActiveScene().CreateObject("Player").AddComponent<Engine::AudioSource>();
    AudioClipPtr a = std::make_shared<AudioClip>("A", 1.5f);
    AudioClipPtr b = std::make_shared<AudioClip>("B", 1.5f);
    AudioClipPtr c = std::make_shared<AudioClip>("C", 1.5f);
    std::unique_ptr<AudioManager> manager;
};

TEST_F(Music, PlayFadesARandomClipInOverHalfASecond) {
    engine.Frames(1);
    AudioManager& music = Make(AudioManager::AudioClips{a, b, c});
    music.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(source.Volume(), 0);

    std::vector<float> volumes;
    // Sample i is taken i + 1 frames after Play: volumes[2] is 0.3 s in and must be below full,
    // volumes[5] is 0.6 s in and must have reached it.
    for (int i = 0; i < 7; ++i) {
        engine.Frames(1);
        volumes.push_back(source.Volume());
    }
    for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_GE(volumes[i], volumes[i - 1]);
    EXPECT_LT(volumes[2], 1);
    EXPECT_FLOAT_EQ(volumes[5], 1) << "full volume half a second after the start";
    engine.Frames(1);
    EXPECT_FALSE(music.IsFading());
}

TEST_F(Music, EachTickAfterAClipEndsStartsTheOtherClipNeverTheSameOne) {
    engine.Frames(1);
    MakeTicked(AudioManager::AudioClips{a, b}).Play();
    const std::string first = Playing();

    // A clip of 1.5 s falls silent between two ticks; the next one starts at the 2 s tick.
    std::vector<std::string> order{first};
    std::vector<std::uint64_t> startFrames;
    // Play comes at frame 1, so the first clip ends near 1.6 s and the change waits for the 2 s
    // tick, frame 20. The second clip ends near 3.5 s and is followed at frame 40, the third at
    // frame 60. The loop ends at frame 71, before the 8 s tick, which leaves four entries.
    for (int frame = 0; frame < 70; ++frame) {
        engine.Frames(1);
        // The silent gap adds no entry, because the finished clip stays set until the next one
        // replaces it.
        if (Playing() != order.back()) {
            order.push_back(Playing());
            startFrames.push_back(engine.Frame());
        }
    }
    ASSERT_EQ(order.size(), 4u);
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]);
    EXPECT_EQ(startFrames, (std::vector<std::uint64_t>{20, 40, 60}));
}

TEST_F(Music, SoundOffDuringAFadeInPausesAtOnceAndFreezesTheVolume) {
    engine.Frames(1);
    AudioManager& music = Make(AudioManager::AudioClips{a, b});
    music.Play();
    engine.Frames(2);
    SendSound(false);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.IsPaused());
    const float frozen = source.Volume();
    EXPECT_GT(frozen, 0);
    EXPECT_LT(frozen, 1);
    // Six more frames would have completed the fade, so an unchanged volume shows that the fade
    // was ended and not just made inaudible by the pause.
    engine.Frames(6);
    EXPECT_EQ(source.Volume(), frozen);
}

TEST_F(Music, SoundOnAfterAPauseStartsAnotherClipFromTheTopInsteadOfResuming) {
    engine.Frames(1);
    AudioManager& music = Make(AudioManager::AudioClips{a, b});
    music.Play();
    engine.Frames(8);
    const std::string paused = Playing();
    SendSound(false);
    engine.Frames(3);

    // With two clips, ruling out the paused one leaves a single choice, so the result doesn't hang
    // on the random pick.
    SendSound(true);
    EXPECT_NE(Playing(), paused);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_DOUBLE_EQ(source.PlaybackTime(), 0);
    EXPECT_EQ(source.Volume(), 0);
    engine.Frames(6);
    EXPECT_FLOAT_EQ(source.Volume(), 1);
}

TEST_F(Music, StopFadesOutFromTheCurrentVolumeThenPauses) {
    engine.Frames(1);
    AudioManager& music = Make(AudioManager::AudioClips{a, b});
    music.Play();
    engine.Frames(7);
    ASSERT_FLOAT_EQ(source.Volume(), 1);

    music.Stop(false);
    std::vector<float> volumes;
    // One sample is taken before a frame has passed and four after it, the last of which must be
    // silent. The loop reads IsPlaying ahead of each frame, so it makes no claim about the moment
    // the fade reaches zero.
    volumes.push_back(source.Volume());
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(source.IsPlaying()) << "audible while fading, frame " << i;
        engine.Frames(1);
        volumes.push_back(source.Volume());
    }
    EXPECT_FLOAT_EQ(volumes.back(), 0) << "silent half a second after the stop";
    for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LT(volumes[i], volumes[i - 1]);
    engine.Frames(2);
    EXPECT_TRUE(source.IsPaused());

    music.Stop(true);
    EXPECT_TRUE(source.IsPaused());
}

TEST_F(Music, PlayWhilePlayingKeepsTheClipAndStopsTheFadeWhereItStands) {
    engine.Frames(1);
    AudioManager& music = Make(AudioManager::AudioClips{a, b, c});
    music.Play();
    engine.Frames(2);
    const std::string playing = Playing();
    // The fade is still under way here. The second Play cancels it without completing it, so the
    // volume stays at this partial level.
    const float volume = source.Volume();

    music.Play();
    engine.Frames(5);
    EXPECT_EQ(Playing(), playing);
    EXPECT_EQ(source.Volume(), volume);
    EXPECT_FALSE(music.IsFading());
}

TEST_F(Music, WithoutClipsNothingPlaysAndASingleClipReturnsAfterASilentAttempt) {
    engine.Frames(1);
    Make(std::nullopt).Play();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Clip(), nullptr);
    // MakeTicked doesn't touch this member, so the manager without clips would otherwise live on
    // beside the new one, on the same hub and source.
    manager.reset();

    MakeTicked(AudioManager::AudioClips{a}).Play();
    EXPECT_EQ(Playing(), "A");
    engine.Frames(20); // A ends; the 2 s tick finds no other clip and starts silence
    EXPECT_EQ(Playing(), "(none)");
    EXPECT_FALSE(source.IsPlaying());
    // The count goes from frame 21 to 31, past the 3 s tick. The silent attempt cleared the clip,
    // so A is no longer ruled out as the current one and can be chosen again.
    engine.Frames(10);
    EXPECT_EQ(Playing(), "A");
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(Music, TicksFollowTheSettingButAnExplicitPlayStillPlays) {
    settings->IsSoundEnabled = false;
    engine.Frames(1);
    AudioManager& music = MakeTicked(AudioManager::AudioClips{a, b});
    // Three of the music's one-second ticks; a clip they started would play for 1.5 s.
    for (int frame = 0; frame < 35; ++frame) {
        engine.Frames(1);
        ASSERT_FALSE(source.IsPlaying()) << "a tick played with the sound off, frame " << frame;
    }
    music.Play();
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(Music, WhileTheApplicationIsAwayTheClipHoldsItsPlaceAndNoOtherStarts) {
    engine.Frames(1);
    AudioManager& music = MakeTicked(AudioManager::AudioClips{a, b});
    music.Play();
    const std::string first = Playing();
    engine.Frames(5);
    const double at = source.PlaybackTime();
    // Unlike a sound-off message, this pause keeps the place: on return the same clip goes on from
    // about 0.5 s instead of another one starting from the top.
    music.OnApplicationPause(true);
    EXPECT_FALSE(source.IsPlaying());
    engine.Frames(40); // four ticks that would each start the other clip
    EXPECT_EQ(Playing(), first);
    EXPECT_FALSE(source.IsPlaying());
    music.OnApplicationPause(false);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(Playing(), first);
    EXPECT_NEAR(source.PlaybackTime(), at, 1e-6);

    // Music that was already stopped stays stopped on the way back.
    music.Stop(true);
    music.OnApplicationPause(true);
    music.OnApplicationPause(false);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(Music, AnnouncedClipsReplaceTheTrackList) {
    engine.Frames(1);
    AudioManager& music = Make(AudioManager::AudioClips{a});
    // Play isn't called in this test: the message alone swaps the list and starts C.
    SendSound(true, AudioManager::AudioClips{c});
    EXPECT_EQ(Playing(), "C");
    ASSERT_TRUE(music.GetAudioClips());
    EXPECT_EQ(music.GetAudioClips()->size(), 1u);

    SendSound(false);
    SendSound(true);
    EXPECT_EQ(Playing(), "(none)") << "the only clip was the paused one";
}

} // namespace
