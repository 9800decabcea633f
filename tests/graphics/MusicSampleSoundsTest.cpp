/*
 * Tests the generated sample sounds from their names to what is heard. One list, made on first use
 * and shared by the tests, is checked for completeness and order, decoded or played, compared with
 * a second run and written to files. Two further tests pack it into an archive, load that through
 * the music list and play the items one at a time, first through the headless mixer and then
 * through SDL's device, whose output file is searched for sound.
 */
#include "graphics/Music.h"

#include "foundation/FileFolder.h"
#include "foundation/Files.h"
#include "foundation/Random.h"
#include "platform/AudioDecoders.h"
#include "platform/AudioHeadless.h"
#include "platform/AudioSdl.h"
#include "tools/DataGen.h"
#include "tools/SoundData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Built once and kept for the whole program, as several tests walk the same sounds. Callers get a
// reference to it and must not expect a fresh run; the test of repeated runs calls
// MakeSampleSounds itself.
const std::vector<TSoundFile>& Sounds()
{
    static const std::vector<TSoundFile> sounds = MakeSampleSounds();
    return sounds;
}

// The largest distance from zero, so a negative swing counts too. Interleaved stereo can be passed
// as it is, with Count in floats and not in frames; a Count of 0 gives 0.
float Peak(const float* Data, size_t Count)
{
    float peak = 0;
    for (size_t i = 0; i < Count; ++i)
        peak = std::max(peak, std::fabs(Data[i]));
    return peak;
}

fs::path TempPath(const std::string& Stem)
{
    return fs::temp_directory_path() / ("qor_" + Stem + "_" + std::to_string(::getpid()));
}

// Every sound in an archive file, as the game's archive holds them.
void PackSounds(const fs::path& File)
{
    TFileFolder packed = TFileFolder::CreateNew(File.string());
    for (const TSoundFile& f : Sounds())
        packed.AddFile(f.Name, 0, TMemoryStream(f.Bytes));
    packed.Save();
}

TEST(MusicSampleSoundsTest, EverySoundTheGamePlaysIsThere)
{
    const std::vector<std::string> played = {
        "SeaShore.ogg",     "RotateFishka.ogg",   "TakeFishka.ogg",      "TakeQuestFishka.ogg", "PutFishka.ogg",
        "PutBigFishka.ogg", "PutGhostFishka.ogg", "PutBonusFishka.ogg",  "DropFishka.ogg",      "LinkFishka.ogg",
        "Error.ogg",        "LevelDone.ogg",      "LevelFailed.ogg",     "CombinationDone.ogg", "LordShot.ogg",
        "BreakField.ogg",   "HammerFishka.ogg",   "GetWeapon.ogg",       "UseMagic.ogg",        "AllBonuses.ogg",
        "sorvane.mo3"};
    std::set<std::string> names;
    // The insertion answers false for a name already in the set, which catches duplicates that the
    // set alone would hide.
    for (const TSoundFile& f : Sounds())
        EXPECT_TRUE(names.insert(f.Name).second) << "twice: " << f.Name;
    for (const std::string& name : played)
        EXPECT_TRUE(names.count(name)) << "missing: " << name;
    EXPECT_EQ(TitleMusicName, std::string("sorvane.mo3"));

    // The expected order is samples, title music, then the music of play. Comparing vectors makes
    // order and number count, so a sound that is made but not listed fails as well.
    std::vector<std::string> listed = SampleSoundNames();
    listed.push_back(TitleMusicName);
    const std::vector<std::string> play = PlayMusicNames();
    EXPECT_FALSE(play.empty());
    listed.insert(listed.end(), play.begin(), play.end());
    std::vector<std::string> made;
    for (const TSoundFile& f : Sounds())
        made.push_back(f.Name);
    EXPECT_EQ(made, listed);
}

// Every "Name.ogg" and "Name.mo3" that the game's code or its data files name
// is made, spelt the same (the list of sounds is searched case-sensitively).
TEST(MusicSampleSoundsTest, EverySoundTheGameNamesIsMade)
{
    std::set<std::string> made;
    for (const TSoundFile& f : Sounds())
        made.insert(f.Name);
    const fs::path root = fs::path(QOR_TEST_DATA).parent_path();
    // A match needs a word boundary after the extension, so "a.oggx" is passed over. Other
    // characters end the name: "a-b.ogg" yields "b.ogg".
    const std::regex soundName(R"([A-Za-z0-9_]+\.(ogg|mo3)\b)");
    std::map<std::string, std::string> named; // name -> a file naming it
    for (const char* folder :
         {"foundation", "platform", "graphics", "effects", "interface", "rules", "shell", "tools", "data"}) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().stem() == "SoundData")
                continue;
            const std::vector<uint8_t> bytes = ReadWholeFile(entry.path().string());
            const std::string text(bytes.begin(), bytes.end());
            if (text.find('\0') != std::string::npos)
                continue; // not a text
            // emplace keeps the first file found for a name, which is enough for the failure
            // message.
            for (std::sregex_iterator m(text.begin(), text.end(), soundName), end; m != end; ++m)
                named.emplace(m->str(), fs::relative(entry.path(), root).string());
        }
    }
    // With nothing found, the loop below would pass without checking anything, for example if the
    // root were wrong.
    EXPECT_FALSE(named.empty());
    for (const auto& [name, file] : named)
        EXPECT_TRUE(made.count(name)) << name << " (named in " << file << ") is not made";
}

TEST(MusicSampleSoundsTest, SamplesAreShortAudibleOggVorbis)
{
    for (const TSoundFile& f : Sounds()) {
        if (!f.Name.ends_with(".ogg"))
            continue;
        SCOPED_TRACE(f.Name);
        EXPECT_LT(f.Bytes.size(), 16u * 1024);
        const std::optional<TSamplePcm> pcm = DecodeOggVorbis(f.Bytes.data(), f.Bytes.size());
        ASSERT_TRUE(pcm.has_value());
        EXPECT_EQ(pcm->Channels, 1);
        // The division is done in double: 11025 frames at a rate of 22050 are 0.5 seconds, where
        // integers would give 0.
        const double seconds = double(pcm->Frames()) / pcm->Rate;
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 3.0);
        const float peak = Peak(pcm->Data.data(), pcm->Data.size());
        EXPECT_GT(peak, 0.5f);
        // A peak under full scale leaves room, so the sample is not cut off at the limit.
        EXPECT_LT(peak, 1.0f);
        // It dies away instead of ending in a click.
        EXPECT_LT(std::fabs(pcm->Data.back()), 0.05f);
    }
}

TEST(MusicSampleSoundsTest, ModulesPlayFromEveryOrderAndLoop)
{
    for (const TSoundFile& f : Sounds()) {
        if (!f.Name.ends_with(".mo3"))
            continue;
        SCOPED_TRACE(f.Name);
        EXPECT_LT(f.Bytes.size(), 16u * 1024);
        std::unique_ptr<IModulePlayer> player = OpenTrackerModule(f.Bytes.data(), f.Bytes.size());
        ASSERT_TRUE(player);
        // This byte is taken as the number of orders. If it is 2, orders 0 and 1 must start and
        // sound, and order 2 must be refused below.
        const int orders = f.Bytes.at(950);
        EXPECT_GE(orders, 2);
        for (int order = 0; order < orders; ++order) {
            ASSERT_TRUE(player->Restart(order)) << order;
            // One second at 22050 frames, with two floats a frame for stereo.
            std::vector<float> out(2 * 22050);
            ASSERT_EQ(player->Render(22050, out.data(), 22050), 22050u);
            EXPECT_GT(Peak(out.data(), out.size()), 0.05f) << order;
        }
        EXPECT_FALSE(player->Restart(orders));
        // Still sounding after a minute: the tune loops.
        ASSERT_TRUE(player->Restart(0));
        // The buffer is overwritten in each round, so the peak after the loop is that of the
        // sixtieth second alone.
        std::vector<float> out(2 * 22050);
        for (int second = 0; second < 60; ++second)
            ASSERT_EQ(player->Render(22050, out.data(), 22050), 22050u);
        EXPECT_GT(Peak(out.data(), out.size()), 0.05f);
    }
}

TEST(MusicSampleSoundsTest, SoundsAreTheSameOnEveryRunAndLeaveTheGeneratorAlone)
{
    // A known seed is set first; finding it unchanged afterwards shows that making the sounds
    // neither draws from the shared generator nor reseeds it.
    SetRandSeed(12345);
    const std::vector<TSoundFile> again = MakeSampleSounds();
    EXPECT_EQ(GetRandSeed(), 12345u);
    ASSERT_EQ(again.size(), Sounds().size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].Bytes == Sounds()[i].Bytes) << again[i].Name;
}

TEST(MusicSampleSoundsTest, WrittenFilesHoldTheSounds)
{
    // Neither the folder nor its parent is created here, so writing has to make both. The parent
    // also takes the two builder outputs, and removing it at the end clears all three.
    const fs::path folder = TempPath("sounds") / "sub";
    const std::vector<std::string> written = WriteSampleSounds(folder.string());
    ASSERT_EQ(written.size(), Sounds().size());
    for (const TSoundFile& f : Sounds())
        EXPECT_EQ(ReadWholeFile(JoinPath(folder.string(), f.Name)), f.Bytes) << f.Name;

    // The builder's output writes the same files under the same names.
    const TDataOutput out((folder.parent_path() / "builder").string());
    WriteSampleSounds(out);
    EXPECT_EQ(out.Written(), written);
    for (const TSoundFile& f : Sounds())
        EXPECT_EQ(ReadWholeFile(out.PathOf(f.Name)), f.Bytes) << f.Name;

    // The builder runs them as one of its registered generators.
    const std::vector<TDataGenerator> generators = DataGenerators();
    const auto sounds = std::find_if(generators.begin(), generators.end(),
                                     [](const TDataGenerator& g) { return g.Name == "Sounds"; });
    // Checked before use, since the iterator is dereferenced below.
    ASSERT_NE(sounds, generators.end());
    const TDataOutput registered((folder.parent_path() / "registered").string());
    sounds->Generate(registered);
    EXPECT_EQ(registered.Written(), written);
    fs::remove_all(folder.parent_path());
}

// Every sound packed into an archive, loaded through the list and mixed.
TEST(MusicSampleSoundsTest, PackedSoundsLoadAndSound)
{
    const fs::path file = TempPath("packed_sounds").string() + ".zxc";
    PackSounds(file);
    TFileFolder folder = TFileFolder::Create(file.string());
    THeadlessAudio audio([] { return 0u; });
    ASSERT_TRUE(audio.Init(22050));
    audio.Start();
    TMusicList list;
    LoadMusicFromFolder(audio, folder, list);
    ASSERT_EQ(list.size(), Sounds().size());
    std::string current;
    for (const TOneMusic& item : list) {
        SCOPED_TRACE(item.Name);
        // A handle of 0 marks an entry that did not load, so playing it would prove nothing.
        ASSERT_NE(item.Handle, 0u);
        // The order matters: stop everything, mix a little and throw it away, then start this
        // item. The peak then belongs to the new sound and not to the rest of the one before.
        StopAllMusic(audio, list, true);
        audio.MixFor(10);
        PlayMusicItem(audio, item.Name, list, 100, 100, 0, current, 0);
        const std::vector<float> sound = audio.MixFor(300);
        EXPECT_GT(Peak(sound.data(), sound.size()), 0.05f);
    }
    EXPECT_EQ(current, list.back().Name);
    // Entry 0 is deleted until none is left, so the loop ends only because each call shortens the
    // list.
    while (!list.empty())
        DeleteMusic(audio, 0, list);
    fs::remove(file);
}

// Bytes of the file, 0 while it does not exist.
uintmax_t SizeOf(const fs::path& File)
{
    // The overload with an error code does not throw, so the size can be polled before the device
    // has created its file.
    std::error_code error;
    const uintmax_t size = fs::file_size(File, error);
    return error ? 0 : size;
}

// Waits until File holds at least Size bytes (at most ten seconds); returns
// its size then.
uintmax_t WaitForSize(const fs::path& File, uintmax_t Size)
{
    // A steady clock keeps the limit at ten seconds even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    uintmax_t now = SizeOf(File);
    while (now < Size && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        now = SizeOf(File);
    }
    // After a timeout this is less than Size, so a caller that depends on the data must check it.
    // It may also be more, as the file grows in whole buffers.
    return now;
}

// The same archive through the sound device: SDL's "disk" driver writes what
// it plays to a file, in real time, 32-bit float stereo. Each sound plays
// alone after a stretch of silence, and the part of the file written while it
// plays must sound.
TEST(MusicSampleSoundsTest, PackedSoundsAreHeardOnTheDevice)
{
    // A stereo frame of 32-bit floats has 8 bytes. The division drops the fraction, 352.8 to 352,
    // so 200 ms are counted as 70400 bytes.
    constexpr uintmax_t BytesPerMs = 44100 * 8 / 1000;
    const fs::path file = TempPath("device_sounds").string() + ".zxc";
    const fs::path heard = TempPath("device_heard").string() + ".raw";
    PackSounds(file);
    // SDL looks these up when audio is initialised, so they must be set before Init.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
    // The stretch of the output file written while one sound played. It is only noted during
    // playback and examined after the device is gone.
    struct TSpan {
        std::string Name;
        uintmax_t From, To; // bytes of the file
    };
    std::vector<TSpan> spans;
    {
        // The inner block ends the life of the audio object before the file is read back, so that
        // reading does not race with the device.
        TFileFolder folder = TFileFolder::Create(file.string());
        std::unique_ptr<IAudio> audio = CreateSdlAudio();
        ASSERT_TRUE(audio->Init(44100)) << "no disk audio device";
        TMusicList list;
        LoadMusicFromFolder(*audio, folder, list);
        ASSERT_EQ(list.size(), Sounds().size());
        audio->Start();
        std::string current;
        for (const TOneMusic& item : list) {
            ASSERT_NE(item.Handle, 0u) << item.Name;
            StopAllMusic(*audio, list, true);
            // What was mixed before the stop is out after one device buffer.
            WaitForSize(heard, SizeOf(heard) + 60 * BytesPerMs);
            // Taken after the wait, so that the stretch begins behind the last of the previous
            // sound.
            const uintmax_t from = SizeOf(heard);
            PlayMusicItem(*audio, item.Name, list, 100, 100, 0, current, 0);
            const uintmax_t to = WaitForSize(heard, from + 200 * BytesPerMs);
            // The wait can also end by its time limit, and a short stretch would then be blamed on
            // the sound instead of the device.
            ASSERT_GE(to, from + 200 * BytesPerMs) << "the device stopped writing";
            spans.push_back({item.Name, from, to});
        }
        EXPECT_EQ(current, PlayMusicNames().back());
        StopAllMusic(*audio, list, true);
        while (!list.empty())
            DeleteMusic(*audio, 0, list);
    }
    const std::vector<uint8_t> bytes = ReadWholeFile(heard.string());
    // Only whole floats are counted; bytes left over at the end are dropped. Copying them into a
    // float vector avoids reading floats straight from a byte buffer.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    for (const TSpan& span : spans) {
        // Checked first, because the pointer arithmetic below relies on the stretch lying inside
        // the samples.
        ASSERT_LE(span.To, bytes.size()) << span.Name;
        // Byte positions become float indexes: a stretch of 70400 bytes holds 17600 floats, both
        // channels together.
        const size_t from = size_t(span.From) / sizeof(float), to = size_t(span.To) / sizeof(float);
        EXPECT_GT(Peak(samples.data() + from, to - from), 0.02f) << span.Name << " is not heard";
    }
    // The silence between the sounds is silent.
    ASSERT_FALSE(spans.empty());
    // This covers the output up to the start of the first sound. The comparison is exact, as a
    // mixer with nothing to play has to put out plain zeros.
    EXPECT_EQ(Peak(samples.data(), size_t(spans.front().From) / sizeof(float)), 0.0f);
    fs::remove(file);
    fs::remove(heard);
}

} // namespace
