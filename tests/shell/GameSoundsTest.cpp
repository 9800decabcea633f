// Sounds played at once, the timed sound queue, music changes and the volume
// sliders, heard through the recording audio layer.
#include "ShellFixture.h"

#include "interface/QorSlider.h"
#include "tools/SoundData.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The bytes of a sound of the sample data, made once.
const std::vector<uint8_t>& SoundBytes(const std::string& name)
{
    // Built on the first call and kept for the whole run, so later tests do not make the sounds
    // again and the returned reference stays valid.
    static const std::vector<TSoundFile> sounds = MakeSampleSounds();
    for (const TSoundFile& f : sounds)
        if (f.Name == name)
            return f.Bytes;
    // An unknown name stops the test here instead of handing empty data to the loader.
    throw std::runtime_error("no sample sound " + name);
}

// Loads two samples and two modules into the engine's list and then listens to the recorded audio
// calls. The tests move the platform clock or pass ticks to TickSounds themselves, so nothing
// depends on real time.
class GameSoundsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(audio.Init(44100));
        audio.Start();
        for (const char* name : {"SeaShore.ogg", "Click.ogg"})
            LoadMusicFromStream(audio, TMemoryStream(SoundBytes(name)), name, mkSample, E().MusicList);
        // Both modules hold the same bytes. The tests tell them apart by name and handle, not by
        // what is heard.
        for (const char* name : {"sorvane.mo3", "level.mo3"})
            LoadMusicFromStream(audio, TMemoryStream(SoundBytes(TitleMusicName)), name, mkMusic, E().MusicList);
        // A handle of 0 means the sound did not load. Stopping here keeps a test from comparing
        // calls against a 0 handle.
        for (const TOneMusic& item : E().MusicList)
            ASSERT_NE(item.Handle, 0u) << item.Name;
        // Drops the calls made while loading, so that each test starts with an empty record.
        audio.ClearCalls();
        E().FrameTime = platform.GetTickCount();
    }

    TAudioHandle Handle(const std::string& name) { return GetMusicHandle(name, E().MusicList); }

    // Runs frames every step ms for ms milliseconds (the first one step after
    // now); the ticks at which the named sample played.
    std::vector<uint32_t> RunFrames(uint32_t ms, uint32_t step, const std::string& sample)
    {
        std::vector<uint32_t> played;
        const uint32_t start = platform.GetTickCount();
        // The unsigned difference stays right even if the tick counter wraps. The last frame may
        // pass the end: 1000 ms in steps of 16 makes 63 frames, the last at 1008.
        while (platform.GetTickCount() - start < ms) {
            platform.AdvanceTicks(step);
            E().FrameTime = platform.GetTickCount();
            // Cleared before every frame so that a play is noted at the tick of its own frame.
            // Calls recorded before RunFrames are lost to the test.
            audio.ClearCalls();
            E().TickSounds(E().FrameTime);
            for (const TAudioCall& call : audio.CallsNamed("SamplePlay"))
                if (call.Args[0] == Handle(sample))
                    played.push_back(E().FrameTime);
        }
        return played;
    }

    // Kept out of SetUp because one test needs the window to be absent. With a maximum of 100, a
    // slider's position is the volume itself.
    void LoadVolumeSliders()
    {
        const TProps slider = {{"Width", "200"}, {"Height", "20"}, {"Max", "100"}};
        LoadInterface(Window("WOptions") + Widget("TQorSlider", "WOptions", "WOptions_SMusicVolume", slider) +
                      Widget("TQorSlider", "WOptions", "WOptions_SSoundVolume", slider));
    }
};

TEST_F(GameSoundsTest, PlaySoundPlaysASampleOrStartsAModule)
{
    E().SoundVolume = 70;
    E().PlaySound("Click.ogg");
    ASSERT_EQ(audio.CallsNamed("SamplePlay").size(), 1u);
    // At the sample's own full level: the global sound volume (70) alone sets the loudness.
    EXPECT_EQ(audio.CallsNamed("SamplePlay")[0].Args, (std::vector<int64_t>{Handle("Click.ogg"), 100}));

    E().PlaySound("level.mo3");
    EXPECT_EQ(E().CurrentMusic, "level.mo3");
    ASSERT_EQ(audio.CallsNamed("MusicPlay").size(), 1u);
    EXPECT_EQ(audio.CallsNamed("MusicPlay")[0].Args, (std::vector<int64_t>{Handle("level.mo3"), 0}));
    ASSERT_EQ(audio.CallsNamed("ChannelSlideVolume").size(), 1u);
    // A module starts with a fade-in: its volume slides to 100 within 1000 ms.
    EXPECT_EQ(audio.CallsNamed("ChannelSlideVolume")[0].Args,
              (std::vector<int64_t>{Handle("level.mo3"), 100, 1000}));

    // Neither an unknown name nor a sound volume of 0 may reach the audio layer, not even with a
    // silent play.
    audio.ClearCalls();
    E().PlaySound("Unknown.ogg");
    E().SoundVolume = 0;
    E().PlaySound("Click.ogg");
    EXPECT_TRUE(audio.Calls().empty());
}

TEST_F(GameSoundsTest, QueuedOneShotPlaysOnceOnTheNextLaterFrame)
{
    // Time -1 means the current frame time, which becomes both the entry's due time and the start
    // of its window.
    E().QueueSound("Click.ogg", -1, false, 0, 0, 0);
    ASSERT_EQ(E().SoundEffects.size(), 1u);
    EXPECT_EQ(E().SoundEffects[0].NextTime, int32_t(E().FrameTime));
    EXPECT_EQ(E().SoundEffects[0].WindowStart, int32_t(E().FrameTime));

    // An entry is due only when the frame's tick is later than its time, not equal to it. Hence
    // the first play comes one step later, at 16 ms.
    E().TickSounds(E().FrameTime);
    EXPECT_TRUE(audio.CallsNamed("SamplePlay").empty()) << "not in the frame it was queued in";
    const std::vector<uint32_t> played = RunFrames(1000, 16, "Click.ogg");
    EXPECT_EQ(played, std::vector<uint32_t>{ClockStartTicks + 16});
    EXPECT_TRUE(E().SoundEffects.empty());
}

TEST_F(GameSoundsTest, QueueKeepsOrderAndDropsOnlyThePlayedOneShots)
{
    // At tick now + 50 three of the four entries are due. The click at + 100 stays, the repeating
    // sound stays with a new time, the other click is played and dropped, and the missing sound is
    // dropped without a play.
    const int32_t now = int32_t(E().FrameTime);
    E().QueueSound("Click.ogg", now + 100, false, 0, 0, 0);
    E().QueueSound("SeaShore.ogg", now + 10, true, 1000, 0, 0);
    E().QueueSound("Click.ogg", now + 20, false, 0, 0, 0);
    E().QueueSound("Missing.ogg", now + 5, false, 0, 0, 0);
    E().TickSounds(uint32_t(now + 50));
    ASSERT_EQ(E().SoundEffects.size(), 2u);
    EXPECT_EQ(E().SoundEffects[0].NextTime, now + 100);
    EXPECT_EQ(E().SoundEffects[1].Name, "SeaShore.ogg");
    // The next play is counted from the frame that played the sound, not from when it was due: 50
    // + 1000 = 1050 after now, rather than 1010.
    EXPECT_EQ(E().SoundEffects[1].NextTime, now + 50 + 1000);
    const auto plays = audio.CallsNamed("SamplePlay");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].Args[0], Handle("SeaShore.ogg"));
    EXPECT_EQ(plays[1].Args[0], Handle("Click.ogg"));
}

TEST_F(GameSoundsTest, RepeatingEntryPlaysEveryPeriod)
{
    E().QueueSound("SeaShore.ogg", -1, true, 6000, 0, 0);
    const uint32_t start = E().FrameTime;
    // With 50 ms frames the plays fall at 50, 6100, 12150, 18200 and 24250 ms. At 6050 the entry
    // is exactly due, which is not yet later, so it waits one more frame. A sixth play at 30300
    // would lie past the end.
    const std::vector<uint32_t> played = RunFrames(30000, 50, "SeaShore.ogg");
    ASSERT_EQ(played.size(), 5u);
    EXPECT_EQ(played[0], start + 50);
    for (size_t i = 1; i < played.size(); ++i) {
        EXPECT_GE(played[i] - played[i - 1], 6000u);
        EXPECT_LE(played[i] - played[i - 1], 6050u);
    }
    EXPECT_EQ(E().SoundEffects.size(), 1u);
}

TEST_F(GameSoundsTest, WorkPeriodPlaysOnlyInTheFirstSecondsOfEachWindow)
{
    // The entry repeats every 500 ms for 2000 ms and then rests for 8000, which makes a window of
    // 10000 ms. In the first window the plays fall at 10, 520, 1030 and 1540 ms; the next, at
    // 2050, would lie outside the working part.
    E().QueueSound("SeaShore.ogg", -1, true, 500, 2000, 8000);
    const uint32_t start = E().FrameTime;
    const std::vector<uint32_t> played = RunFrames(30000, 10, "SeaShore.ogg");
    std::array<int, 3> perWindow{};
    for (uint32_t t : played) {
        // The place within the window, while the division below gives the window's number: a play
        // 10520 ms after the start has offset 520 and counts for the second window.
        const uint32_t offset = (t - start) % 10000;
        EXPECT_GT(offset, 0u) << t - start;
        EXPECT_LT(offset, 2000u) << t - start;
        ++perWindow[(t - start) / 10000];
    }
    for (int count : perWindow)
        EXPECT_EQ(count, 4);
}

TEST_F(GameSoundsTest, MusicChangeSilencesTheOldModuleAndStartsTheNewOneAfterTheDelay)
{
    E().PlaySound("sorvane.mo3");
    audio.ClearCalls();
    const uint32_t now = platform.GetTickCount();
    // The numbers are the fade-out, the fade-in, the start position and the delay. With a fade-out
    // of 0 the old module is silenced at once, and the new one waits out the delay.
    E().ChangeMusic("level.mo3", 0, 1500, 0, 5000);
    ASSERT_EQ(audio.Calls().size(), 1u);
    EXPECT_EQ(audio.Calls()[0].Name, "ChannelSlideVolume");
    EXPECT_EQ(audio.Calls()[0].Args, (std::vector<int64_t>{Handle("sorvane.mo3"), 0, 0}));
    EXPECT_EQ(E().PendingMusicTime, int32_t(now + 5000));

    audio.ClearCalls();
    // As with queued sounds, the time must have passed: nothing happens at exactly 5000, and the
    // change comes at 5001.
    E().TickSounds(now + 5000);
    EXPECT_TRUE(audio.Calls().empty());
    E().TickSounds(now + 5001);
    EXPECT_EQ(E().PendingMusicTime, -1);
    EXPECT_EQ(E().CurrentMusic, "level.mo3");
    std::vector<std::string> names;
    for (const TAudioCall& call : audio.Calls())
        names.push_back(call.Name);
    // The order matters: the modules are stopped first, then the new one's volume and slide are
    // set, and only then does it play, so the fade-in is in place before its first note. The two
    // stops match the two modules in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"ChannelStop", "ChannelStop", "ChannelSetVolume",
                                               "ChannelSlideVolume", "MusicPlay"}));
    EXPECT_EQ(audio.CallsNamed("ChannelSlideVolume")[0].Args,
              (std::vector<int64_t>{Handle("level.mo3"), 100, 1500}));
    EXPECT_TRUE(audio.CallsNamed("SampleStop").empty()) << "samples keep playing";

    audio.ClearCalls();
    // Firing set the pending time back to -1, so later ticks find nothing to start.
    E().TickSounds(now + 9000);
    EXPECT_TRUE(audio.Calls().empty()) << "it fires once";
}

TEST_F(GameSoundsTest, SecondMusicChangeReplacesAPendingOne)
{
    E().PlaySound("sorvane.mo3");
    const uint32_t now = platform.GetTickCount();
    E().ChangeMusic("level.mo3", 1000, 1000, 0, 0);
    // There is a single pending change, and the later call overwrites all of it. Its time is the
    // fade-out plus the delay, 1000 + 2000 = 3000 ms from now; the first change would have been
    // due after 1000.
    E().ChangeMusic("sorvane.mo3", 1000, 300, 2, 2000);
    EXPECT_EQ(E().PendingMusic, "sorvane.mo3");
    EXPECT_EQ(E().PendingMusicTime, int32_t(now + 3000));
    EXPECT_EQ(E().PendingFadeIn, 300);
    EXPECT_EQ(E().PendingPosition, 2);
    audio.ClearCalls();
    E().TickSounds(now + 3001);
    ASSERT_EQ(audio.CallsNamed("MusicPlay").size(), 1u);
    EXPECT_EQ(audio.CallsNamed("MusicPlay")[0].Args, (std::vector<int64_t>{Handle("sorvane.mo3"), 2}));
}

TEST_F(GameSoundsTest, MusicSliderRestartsTheModuleWhenTheMusicWasOff)
{
    LoadVolumeSliders();
    E().MusicVolume = 0;
    // At volume 0 the module is not played, but its name is still kept as the current music. That
    // is what lets the slider start it later.
    E().PlaySound("sorvane.mo3");
    EXPECT_TRUE(audio.CallsNamed("MusicPlay").empty()) << "silent at volume 0";
    EXPECT_EQ(E().CurrentMusic, "sorvane.mo3");

    W<TQorSlider>("WOptions_SMusicVolume").Position = 40;
    // The test sets the position and calls the handler itself. The handler reads the slider,
    // stores the volume and passes both volumes on, music first and sound second.
    E().WOptions_SMusicVolume_Change();
    EXPECT_EQ(E().MusicVolume, 40);
    EXPECT_EQ(audio.CallsNamed("SetGlobalVolumes").back().Args, (std::vector<int64_t>{40, 100}));
    ASSERT_EQ(audio.CallsNamed("MusicPlay").size(), 1u);
    EXPECT_EQ(audio.CallsNamed("MusicPlay")[0].Args, (std::vector<int64_t>{Handle("sorvane.mo3"), 0}));

    W<TQorSlider>("WOptions_SMusicVolume").Position = 60;
    E().WOptions_SMusicVolume_Change();
    // The calls were not cleared, so a count still at 1 covers the whole test: moving from 40 to
    // 60 only changes the volume, since the music was already on.
    EXPECT_EQ(audio.CallsNamed("MusicPlay").size(), 1u) << "no restart while it plays";

    W<TQorSlider>("WOptions_SSoundVolume").Position = 25;
    E().WOptions_SSoundVolume_Change();
    EXPECT_EQ(E().SoundVolume, 25);
    EXPECT_EQ(audio.CallsNamed("SetGlobalVolumes").back().Args, (std::vector<int64_t>{60, 25}));
}

// The music's loudness follows the music setting alone: what is heard right
// after the slider went to 50 is what a module started at 50 plays (after the
// next start of the game, or a music change). Each level is taken over the
// same stretch of the module, after its fade-in.
TEST_F(GameSoundsTest, MusicLevelDependsOnlyOnTheSetting)
{
    LoadVolumeSliders();
    // The loudness in decibels from the mean square of the mixed samples. Half the amplitude is a
    // quarter of the power, which gives about 6 dB less.
    const auto db = [](const std::vector<float>& frames) {
        double sum = 0;
        for (float v : frames)
            sum += double(v) * v;
        return 10 * std::log10(sum / double(frames.size()));
    };
    // Restarts the module from its beginning and mixes 1500 ms away, past the 1000 ms fade-in.
    // Each measurement then covers the same 3000 ms of the music.
    const auto startModule = [&] {
        StopAllMusic(audio, E().MusicList, false);
        E().PlaySound("sorvane.mo3");
        audio.MixFor(1500);
    };
    startModule();
    const double full = db(audio.MixFor(3000));

    startModule();
    W<TQorSlider>("WOptions_SMusicVolume").Position = 50;
    E().WOptions_SMusicVolume_Change();
    const double afterChange = db(audio.MixFor(3000));

    // The volume is still 50 from the slider, so this run starts at that setting instead of being
    // turned down while playing.
    startModule();
    const double started = db(audio.MixFor(3000));
    std::printf("[sounds] music at 100: %.1f dB, slider to 50: %.1f dB, started at 50: %.1f dB\n", full,
                afterChange, started);
    // Going from 100 to 50 should cost 20 * log10(2), about 6.02 dB. The second check shows that
    // the setting is not applied twice or left out when a module starts at 50.
    EXPECT_NEAR(full - afterChange, 6.0, 0.5);
    EXPECT_NEAR(started, afterChange, 0.5);
}

// No window was loaded, so the handlers find no slider. They must leave both volumes at 100 and
// make no audio call, rather than take a missing slider for 0.
TEST_F(GameSoundsTest, VolumeHandlersWithoutSlidersChangeNothing)
{
    E().WOptions_SMusicVolume_Change();
    E().WOptions_SSoundVolume_Change();
    EXPECT_EQ(E().MusicVolume, 100);
    EXPECT_EQ(E().SoundVolume, 100);
    EXPECT_TRUE(audio.Calls().empty());
}

} // namespace
