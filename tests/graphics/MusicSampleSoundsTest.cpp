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
#include <set>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<TSoundFile>& Sounds()
{
    static const std::vector<TSoundFile> sounds = MakeSampleSounds();
    return sounds;
}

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
    for (const TSoundFile& f : Sounds())
        EXPECT_TRUE(names.insert(f.Name).second) << "twice: " << f.Name;
    for (const std::string& name : played)
        EXPECT_TRUE(names.count(name)) << "missing: " << name;
    EXPECT_EQ(TitleMusicName, std::string("sorvane.mo3"));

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
        const double seconds = double(pcm->Frames()) / pcm->Rate;
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 3.0);
        const float peak = Peak(pcm->Data.data(), pcm->Data.size());
        EXPECT_GT(peak, 0.5f);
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
        const int orders = f.Bytes.at(950);
        EXPECT_GE(orders, 2);
        for (int order = 0; order < orders; ++order) {
            ASSERT_TRUE(player->Restart(order)) << order;
            std::vector<float> out(2 * 22050);
            ASSERT_EQ(player->Render(22050, out.data(), 22050), 22050u);
            EXPECT_GT(Peak(out.data(), out.size()), 0.05f) << order;
        }
        EXPECT_FALSE(player->Restart(orders));
        // Still sounding after a minute: the tune loops.
        ASSERT_TRUE(player->Restart(0));
        std::vector<float> out(2 * 22050);
        for (int second = 0; second < 60; ++second)
            ASSERT_EQ(player->Render(22050, out.data(), 22050), 22050u);
        EXPECT_GT(Peak(out.data(), out.size()), 0.05f);
    }
}

TEST(MusicSampleSoundsTest, SoundsAreTheSameOnEveryRunAndLeaveTheGeneratorAlone)
{
    SetRandSeed(12345);
    const std::vector<TSoundFile> again = MakeSampleSounds();
    EXPECT_EQ(GetRandSeed(), 12345u);
    ASSERT_EQ(again.size(), Sounds().size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].Bytes == Sounds()[i].Bytes) << again[i].Name;
}

TEST(MusicSampleSoundsTest, WrittenFilesHoldTheSounds)
{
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
        ASSERT_NE(item.Handle, 0u);
        StopAllMusic(audio, list, true);
        audio.MixFor(10);
        PlayMusicItem(audio, item.Name, list, 100, 100, 0, current, 0);
        const std::vector<float> sound = audio.MixFor(300);
        EXPECT_GT(Peak(sound.data(), sound.size()), 0.05f);
    }
    EXPECT_EQ(current, list.back().Name);
    while (!list.empty())
        DeleteMusic(audio, 0, list);
    fs::remove(file);
}

// The same archive through the sound device: SDL's "disk" driver writes what
// it plays to a file, in real time.
TEST(MusicSampleSoundsTest, PackedSoundsAreHeardOnTheDevice)
{
    const fs::path file = TempPath("device_sounds").string() + ".zxc";
    const fs::path heard = TempPath("device_heard").string() + ".raw";
    PackSounds(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
    {
        TFileFolder folder = TFileFolder::Create(file.string());
        std::unique_ptr<IAudio> audio = CreateSdlAudio();
        ASSERT_TRUE(audio->Init(44100)) << "no disk audio device";
        TMusicList list;
        LoadMusicFromFolder(*audio, folder, list);
        ASSERT_EQ(list.size(), Sounds().size());
        for (const TOneMusic& item : list)
            EXPECT_NE(item.Handle, 0u) << item.Name;
        std::string current;
        PlayMusicItem(*audio, TitleMusicName, list, 100, 100, 0, current, 0);
        PlayMusicItem(*audio, "PutFishka.ogg", list, 100, 100, 0, current, 0);
        audio->Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        StopAllMusic(*audio, list, true);
        while (!list.empty())
            DeleteMusic(*audio, 0, list);
        EXPECT_EQ(current, TitleMusicName);
    }
    // 32-bit float stereo at 44100 Hz.
    const std::vector<uint8_t> bytes = ReadWholeFile(heard.string());
    EXPECT_GE(bytes.size(), size_t(44100 * 8 / 10)) << "less than 100 ms written";
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    EXPECT_GT(Peak(frames.data(), frames.size()), 0.1f);
    fs::remove(file);
    fs::remove(heard);
}

} // namespace
