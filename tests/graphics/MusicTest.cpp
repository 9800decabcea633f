/*
 * Checks how a list of samples and modules is filled from streams and archives, played, stopped,
 * freed and deleted, mostly by comparing the calls that reach a headless audio device. The fixture
 * holds one started device, one list and the name of the current music. Many tests begin with
 * LoadBoth, which puts the sample at index 0 and the module at index 1, keeps their handles and
 * empties the call record, so that what is recorded afterwards comes from the operation under
 * test. The volume suite at the end reuses the fixture but measures the mixed output in dB instead
 * of looking at calls.
 */
#include "graphics/Music.h"

#include "foundation/FileFolder.h"
#include "foundation/QorException.h"
#include "platform/AudioHeadless.h"
#include "tools/SoundData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One real sample and one real module, made once.
const std::vector<uint8_t>& OggBytes()
{
    static const std::vector<uint8_t> ogg = [] {
        std::vector<float> tone(2205);
        // A square wave: values 0 to 24 are -0.5, values 25 to 49 are 0.5, and the pattern repeats
        // after 50.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = (i / 25) % 2 ? 0.5f : -0.5f;
        return EncodeOggVorbis(tone, 22050, 0.1f);
    }();
    return ogg;
}

const std::vector<uint8_t>& ModuleBytes()
{
    static const std::vector<uint8_t> mod = [] {
        // The bytes are copied out, since the list they belong to ends with this lambda. With no
        // sound of that name the result is empty.
        for (TSoundFile& f : MakeSampleSounds())
            if (f.Name == TitleMusicName)
                return f.Bytes;
        return std::vector<uint8_t>();
    }();
    return mod;
}

TMemoryStream StreamOf(const std::vector<uint8_t>& Bytes)
{
    // Each load gets a new stream, so none starts where an earlier one stopped reading.
    return TMemoryStream(Bytes);
}

TAudioCall Call(const std::string& Name, std::vector<int64_t> Args)
{
    // The first and last fields are zero, so a recorded call equals this one only if its tick and
    // result are zero too.
    return {0, Name, std::move(Args), 0};
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a device
        // that did not start.
        ASSERT_TRUE(audio.Init(44100));
        audio.Start();
    }

    // Loads a sample "Take.ogg" and a module "Tune.mo3", in that order.
    void LoadBoth()
    {
        LoadMusicFromStream(audio, StreamOf(OggBytes()), "Take.ogg", mkSample, list);
        LoadMusicFromStream(audio, StreamOf(ModuleBytes()), "Tune.mo3", mkMusic, list);
        // The size is checked before indexing. A failed ASSERT leaves this function only, not the
        // test that called it.
        ASSERT_EQ(list.size(), 2u);
        sample = list[0].Handle;
        music = list[1].Handle;
        ASSERT_NE(sample, 0u);
        ASSERT_NE(music, 0u);
        // Without this the two load calls would stand before the calls that a test expects.
        audio.ClearCalls();
    }

    // The calls since the last ClearCalls, without their results and ticks.
    std::vector<TAudioCall> CallsMade() const
    {
        std::vector<TAudioCall> calls = audio.Calls();
        // Handles and other results differ from call to call, so they are cleared in a copy; the
        // device's own record keeps them.
        for (TAudioCall& c : calls)
            c.Result = 0;
        return calls;
    }

    // The constant 0 keeps the ticks of recorded calls at zero, which the comparison with Call()
    // relies on.
    THeadlessAudio audio{[] { return 0u; }};
    TMusicList list;
    TAudioHandle sample = 0, music = 0;
    // No entry has this name, so a test can tell an untouched value from one that was set.
    std::string current = "none";
};

TEST_F(MusicTest, FolderEntriesLoadByCaseSensitiveSuffix)
{
    // The process number in the name keeps test runs that go on at the same time from sharing a
    // file.
    const fs::path file = fs::temp_directory_path() / ("qor_music_" + std::to_string(::getpid()) + ".zxc");
    {
        TFileFolder packed = TFileFolder::CreateNew(file.string());
        packed.AddFile("Take.ogg", 0, StreamOf(OggBytes()));
        // Not loaded: the suffix is compared with its case, as it is for "Tune.MO3" below.
        packed.AddFile("Click.OGG", 0, StreamOf(OggBytes()));
        packed.AddFile("readme.txt", 0, TMemoryStream(std::string_view("ogg")));
        packed.AddFile("x.mo3", 0, StreamOf(ModuleBytes()));
        packed.AddFile("Tune.MO3", 0, StreamOf(ModuleBytes()));
        packed.AddFile("Broken.ogg", 0, TMemoryStream(std::string_view("not a sound")));
        // The suffix is matched without a dot, so this name counts as a sample.
        packed.AddFile("songogg", 0, StreamOf(OggBytes()));
        packed.Save();

        // Entries added in memory are taken from memory; those of the file
        // are read from it: both give the same list.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "read from the file" : "added in memory");
            // The archive can be opened from disk because Save has already run.
            TFileFolder opened = TFileFolder::Create(file.string());
            TFileFolder& folder = fromFile ? opened : packed;
            TMusicList loaded;
            audio.ClearCalls();
            LoadMusicFromFolder(audio, folder, loaded);

            // Seven entries give four: the two in capitals and the text file are left out, while
            // the broken sample keeps an entry with handle 0.
            ASSERT_EQ(loaded.size(), 4u);
            const struct {
                const char* Name;
                uint8_t Kind;
                bool Loaded;
            } expected[] = {{"Take.ogg", mkSample, true},
                            {"x.mo3", mkMusic, true},
                            {"Broken.ogg", mkSample, false},
                            {"songogg", mkSample, true}};
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(loaded[i].Name, expected[i].Name);
                EXPECT_EQ(loaded[i].Kind, expected[i].Kind) << expected[i].Name;
                EXPECT_EQ(loaded[i].Handle != 0, expected[i].Loaded) << expected[i].Name;
            }
            const std::vector<TAudioCall> loads = audio.CallsNamed("SampleLoad");
            // Three, not two: the attempt to load "Broken.ogg" is recorded although it gives no
            // handle.
            ASSERT_EQ(loads.size(), 3u);
            EXPECT_EQ(loads[0].Args, (std::vector<int64_t>{int64_t(OggBytes().size()), 5}));
            ASSERT_EQ(audio.CallsNamed("MusicLoad").size(), 1u);
            EXPECT_EQ(audio.CallsNamed("MusicLoad")[0].Args, (std::vector<int64_t>{int64_t(ModuleBytes().size())}));
        }
    }
    fs::remove(file);
}

TEST_F(MusicTest, ADamagedArchiveEntryPassesTheArchiveError)
{
    const fs::path file = fs::temp_directory_path() / ("qor_music_cut_" + std::to_string(::getpid()) + ".zxc");
    {
        TFileFolder packed = TFileFolder::CreateNew(file.string());
        packed.AddFile("A.ogg", 0, StreamOf(OggBytes()));
        packed.AddFile("B.ogg", 0, StreamOf(OggBytes()));
        packed.Save();
    }
    // Losing ten bytes at the end damages the last entry, B.ogg, and leaves A.ogg whole. The
    // archive still opens; the damage shows when the entry is read.
    fs::resize_file(file, fs::file_size(file) - 10);
    TFileFolder folder = TFileFolder::Create(file.string());
    // Bytes that are no sound merely give an entry without a handle, but an entry the archive
    // cannot deliver throws. What was loaded before it stays in the list.
    EXPECT_THROW(LoadMusicFromFolder(audio, folder, list), StandardException);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "A.ogg");
    EXPECT_NE(list[0].Handle, 0u);
    fs::remove(file);
}

TEST_F(MusicTest, NamesAreFoundExactly)
{
    LoadBoth();
    EXPECT_EQ(MusicIndexOf("Take.ogg", list), 0);
    EXPECT_EQ(MusicIndexOf("Tune.mo3", list), 1);
    // A missing name gives index -1 and handle 0; neither case nor the suffix is forgiven.
    EXPECT_EQ(MusicIndexOf("take.ogg", list), -1);
    EXPECT_EQ(MusicIndexOf("Take", list), -1);
    EXPECT_EQ(GetMusicHandle("Tune.mo3", list), music);
    EXPECT_EQ(GetMusicHandle("TUNE.mo3", list), 0u);
}

TEST_F(MusicTest, PlayingASampleOrAModule)
{
    LoadBoth();
    // A volume of 0 for the item's own kind makes no call. Even so a module becomes the current
    // music, while a sample or an unknown name leaves the current name alone. A module's volume is
    // set to 0 before the slide and the start, so it does not begin at an earlier level.
    struct Case {
        const char* Name;
        int MusicVolume, SampleVolume;
        uint16_t Position;
        int FadeTime;
        std::vector<TAudioCall> Calls; // handles: 1 the sample, 2 the module
        const char* CurrentAfter;
    } cases[] = {
        // the sample plays at its full level; the global sound volume sets the loudness
        {"Take.ogg", 80, 70, 0, 1000, {Call("SamplePlay", {1, 100})}, "none"},
        {"Take.ogg", 80, 0, 0, 1000, {}, "none"},
        {"Tune.mo3", 80, 70, 2, 1500,
         // the module rises to its full level; the global music volume sets the loudness
         {Call("ChannelSetVolume", {2, 0}), Call("ChannelSlideVolume", {2, 100, 1500}), Call("MusicPlay", {2, 2})},
         "Tune.mo3"},
        {"Tune.mo3", 0, 70, 0, 1000, {}, "Tune.mo3"},
        {"Tune.mo3", 100, 0, 0, -5, // a negative fade rises at once
         {Call("ChannelSetVolume", {2, 0}), Call("ChannelSlideVolume", {2, 100, 0}), Call("MusicPlay", {2, 0})},
         "Tune.mo3"},
        {"Missing.ogg", 100, 100, 0, 1000, {}, "none"},
        {"tune.mo3", 100, 100, 0, 1000, {}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " music " + std::to_string(c.MusicVolume) + " sample " +
                     std::to_string(c.SampleVolume));
        // Each case starts from the same name, or a module played earlier would hide a missing
        // change.
        current = "none";
        audio.ClearCalls();
        PlayMusicItem(audio, c.Name, list, c.MusicVolume, c.SampleVolume, c.Position, current, c.FadeTime);
        std::vector<TAudioCall> expected = c.Calls;
        // The real handles are known only at run time, so 1 and 2 in the first argument are
        // replaced here; volumes, times and positions stay as written.
        for (TAudioCall& e : expected)
            e.Args[0] = e.Args[0] == 1 ? sample : music;
        EXPECT_EQ(CallsMade(), expected);
        EXPECT_EQ(current, c.CurrentAfter);
    }
}

TEST_F(MusicTest, AStartedModuleFadesInAndPlays)
{
    LoadBoth();
    PlayMusicItem(audio, "Tune.mo3", list, 100, 100, 0, current, 1000);
    EXPECT_TRUE(audio.IsPlaying(music));
    EXPECT_NEAR(audio.ChannelVolume(music), 0, 1);
    // Half of the 1000 ms fade gives half of the level, 50.
    audio.MixFor(500);
    EXPECT_NEAR(audio.ChannelVolume(music), 50, 2);
    // At 1100 ms in all the fade is over, and the level stays at exactly 100.
    audio.MixFor(600);
    EXPECT_EQ(audio.ChannelVolume(music), 100);
}

TEST_F(MusicTest, StopAllMusicStopsSamplesOnlyWhenAsked)
{
    LoadBoth();
    // A second module shows that the whole list is walked, in its order.
    LoadMusicFromStream(audio, StreamOf(ModuleBytes()), "Other.mo3", mkMusic, list);
    const TAudioHandle other = list[2].Handle;
    audio.ClearCalls();
    StopAllMusic(audio, list, false);
    EXPECT_EQ(CallsMade(), (std::vector<TAudioCall>{Call("ChannelStop", {music}), Call("ChannelStop", {other})}));

    audio.ClearCalls();
    StopAllMusic(audio, list, true);
    EXPECT_EQ(CallsMade(), (std::vector<TAudioCall>{Call("SampleStop", {sample}), Call("ChannelStop", {music}),
                                                     Call("ChannelStop", {other})}));
}

TEST_F(MusicTest, ReloadingANameFreesTheOldHandleAndKeepsOneEntry)
{
    LoadBoth();
    // The name is already at index 0, so that entry is replaced in place and the module keeps
    // index 1.
    LoadMusicFromStream(audio, StreamOf(OggBytes()), "Take.ogg", mkSample, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Take.ogg");
    EXPECT_NE(list[0].Handle, 0u);
    EXPECT_NE(list[0].Handle, sample);
    const std::vector<TAudioCall> calls = CallsMade();
    // The old handle is freed before the new sound is loaded, and nothing else is called.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], Call("SampleFree", {sample}));
    EXPECT_EQ(calls[1].Name, "SampleLoad");

    // A module loaded under a sample's name is freed as a sample first; a
    // kind that is neither leaves the entry without a handle.
    audio.ClearCalls();
    // The handle is read before the reload, which overwrites it in the entry.
    const TAudioHandle second = list[0].Handle;
    LoadMusicFromStream(audio, StreamOf(ModuleBytes()), "Take.ogg", mkMusic, list);
    EXPECT_EQ(audio.Calls()[0], (TAudioCall{0, "SampleFree", {second}, 0}));
    EXPECT_EQ(list[0].Kind, mkMusic);
    const TAudioHandle third = list[0].Handle;
    audio.ClearCalls();
    LoadMusicFromStream(audio, StreamOf(ModuleBytes()), "Take.ogg", 7, list);
    EXPECT_EQ(CallsMade(), (std::vector<TAudioCall>{Call("MusicFree", {third})}));
    EXPECT_EQ(list[0].Handle, 0u);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(MusicTest, FreeingAndDeleting)
{
    LoadBoth();
    LoadMusicFromStream(audio, StreamOf(OggBytes()), "Last.ogg", mkSample, list);
    audio.ClearCalls();

    // Freeing keeps the entry and its index and sets the handle to 0; deleting also removes the
    // entry.
    FreeMusic(audio, 1, list);
    EXPECT_EQ(CallsMade(), (std::vector<TAudioCall>{Call("MusicFree", {music})}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].Handle, 0u);
    EXPECT_FALSE(audio.IsPlaying(music));

    audio.ClearCalls();
    // The later entries move down by one: the module from 1 to 0, the last sample from 2 to 1.
    DeleteMusic(audio, 0, list);
    EXPECT_EQ(CallsMade(), (std::vector<TAudioCall>{Call("SampleFree", {sample})}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Tune.mo3");
    EXPECT_EQ(list[1].Name, "Last.ogg");

    audio.ClearCalls();
    // With two entries left, 2 is the first index past the end. Bad indexes are ignored without a
    // call.
    for (int bad : {-1, 2, 100}) {
        FreeMusic(audio, bad, list);
        DeleteMusic(audio, bad, list);
    }
    EXPECT_TRUE(audio.Calls().empty());
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(MusicTest, WithoutSoundEveryNameIsSilent)
{
    THeadlessAudio silent([] { return 0u; });
    // Set before Init, which is the call that has to fail.
    silent.SetOutputFails(true);
    EXPECT_FALSE(silent.Init(44100));
    LoadMusicFromStream(silent, StreamOf(OggBytes()), "Take.ogg", mkSample, list);
    LoadMusicFromStream(silent, StreamOf(ModuleBytes()), "Tune.mo3", mkMusic, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Handle, 0u);
    EXPECT_EQ(list[1].Handle, 0u);
    PlayMusicItem(silent, "Take.ogg", list, 100, 100, 0, current, 1000);
    PlayMusicItem(silent, "Tune.mo3", list, 100, 100, 0, current, 1000);
    // The name is remembered although the module has no handle, just as with a music volume of 0.
    EXPECT_EQ(current, "Tune.mo3");
    StopAllMusic(silent, list, true);
    // Each deletion shortens the list by one, so index 0 stays valid until the list is empty.
    // Entries with handle 0 can be deleted like others.
    while (!list.empty())
        DeleteMusic(silent, 0, list);
}

} // namespace

namespace {

// The level of the sound in dB (RMS over both channels).
double LevelDb(const std::vector<float>& Sound)
{
    double sum = 0;
    for (float v : Sound)
        sum += double(v) * v;
    // A steady 0.5 has a mean square of 0.25, about -6 dB. The tiny addend keeps the logarithm
    // finite, so silence gives -300 dB. The sound must not be empty, since 0 / 0 is not a number.
    return 10 * std::log10(sum / double(Sound.size()) + 1e-30);
}

} // namespace

// The options' two volume sliders follow the same law: at a setting of S the
// sample and the music are S/100 as loud as at 100 (at 50: -6 dB), whether
// the setting came before the sound or changed while it plays.
class InputSoundVolume : public MusicTest {
protected:
    // The first 400 ms of Name played at the settings, from its start.
    double PlayedAt(const char* Name, int MusicVolume, int SoundVolume)
    {
        // Samples are stopped as well, or the sound of the previous measurement would be counted
        // in this one.
        StopAllMusic(audio, list, true);
        audio.SetGlobalVolumes(MusicVolume, SoundVolume);
        // This stretch is mixed and thrown away, so nothing left of the stopped sounds reaches the
        // measurement.
        audio.MixFor(100);
        // A fade time of 0 puts a module at its full level at once; a slow rise would lower the
        // measured level.
        PlayMusicItem(audio, Name, list, MusicVolume, SoundVolume, 0, current, 0);
        return LevelDb(audio.MixFor(400));
    }
};

TEST_F(InputSoundVolume, SoundAndMusicAtASettingAreThatPartAsLoud)
{
    LoadBoth();
    for (const char* name : {"Take.ogg", "Tune.mo3"}) {
        const bool isMusic = std::string(name) == "Tune.mo3";
        // Only the slider of the item's own kind moves; the other stays at 100.
        auto at = [&](int volume) { return isMusic ? PlayedAt(name, volume, 100) : PlayedAt(name, 100, volume); };
        const double full = at(100);
        ASSERT_GT(full, -40) << name << " is not heard";
        for (int volume : {75, 50, 25, 10}) {
            const double level = at(volume);
            std::printf("[volume] %s at %d: %+.2f dB\n", name, volume, level - full);
            // The expected differences are about -6.02 dB at 50, -12.04 dB at 25 and -20 dB at 10.
            // The tolerance of 0.1 dB is roughly one percent in amplitude.
            EXPECT_NEAR(level - full, 20 * std::log10(volume / 100.0), 0.1) << name << " at " << volume;
        }
    }
}
