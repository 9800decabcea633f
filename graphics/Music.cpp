#include "graphics/Music.h"

#include "foundation/FileFolder.h"
#include "foundation/MemoryStream.h"

#include <string_view>

namespace {

// Playbacks of one sample that may sound at once; a further one replaces the
// playback that has sounded longest.
constexpr int SampleVoices = 5;
// A module's own volume once it has faded in.
constexpr int FullModuleVolume = 100;
constexpr int FullSampleVolume = 100;

bool EndsWith(std::string_view Name, std::string_view Suffix)
{
    return Name.size() >= Suffix.size() && Name.substr(Name.size() - Suffix.size()) == Suffix;
}

bool ValidIndex(int Index, const TMusicList& List)
{
    return Index >= 0 && static_cast<size_t>(Index) < List.size();
}

} // namespace

void LoadMusicFromFolder(IAudio& Audio, TFileFolder& Folder, TMusicList& List)
{
    for (int i = 0; i < Folder.Count(); ++i) {
        const std::string name = Folder.Dir(i).Name;
        uint8_t kind;
        if (EndsWith(name, "ogg"))
            kind = mkSample;
        else if (EndsWith(name, "mo3"))
            kind = mkMusic;
        else
            continue;
        // An entry added in memory exists only in its stream. Any other is
        // read from the file; the archive reads the first entry of a name, so
        // a name the directory holds twice takes the bytes of the first.
        int source = i;
        if (Folder.Files(i).State != ffAdded) {
            Folder.LoadFile(name);
            source = Folder.IndexOf(name);
        }
        LoadMusicFromStream(Audio, Folder.Files(source).Stream, name, kind, List);
    }
}

void LoadMusicFromStream(IAudio& Audio, const TMemoryStream& Stream, const std::string& Name, uint8_t Kind,
                         TMusicList& List)
{
    AddMusic(Audio, Name, List);
    TOneMusic& item = List[static_cast<size_t>(MusicIndexOf(Name, List))];
    switch (Kind) {
    case mkSample:
        item.Handle = Audio.SampleLoad(Stream.Memory(), Stream.Size(), SampleVoices);
        item.Kind = Kind;
        break;
    case mkMusic:
        item.Handle = Audio.MusicLoad(Stream.Memory(), Stream.Size());
        item.Kind = Kind;
        break;
    default:
        break;
    }
}

void AddMusic(IAudio& Audio, const std::string& Name, TMusicList& List)
{
    const int index = MusicIndexOf(Name, List);
    if (index >= 0) {
        FreeMusic(Audio, index, List);
        return;
    }
    TOneMusic item;
    item.Name = Name;
    List.push_back(std::move(item));
}

int MusicIndexOf(const std::string& Name, const TMusicList& List)
{
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].Name == Name)
            return static_cast<int>(i);
    return -1;
}

TAudioHandle GetMusicHandle(const std::string& Name, const TMusicList& List)
{
    const int index = MusicIndexOf(Name, List);
    return index >= 0 ? List[static_cast<size_t>(index)].Handle : 0;
}

void FreeMusic(IAudio& Audio, int Index, TMusicList& List)
{
    if (!ValidIndex(Index, List))
        return;
    TOneMusic& item = List[static_cast<size_t>(Index)];
    if (item.Kind == mkSample)
        Audio.SampleFree(item.Handle);
    else if (item.Kind == mkMusic)
        Audio.MusicFree(item.Handle);
    item.Handle = 0;
}

void DeleteMusic(IAudio& Audio, int Index, TMusicList& List)
{
    if (!ValidIndex(Index, List))
        return;
    FreeMusic(Audio, Index, List);
    List.erase(List.begin() + Index);
}

void PlayMusicItem(IAudio& Audio, const std::string& Name, TMusicList& List, int MusicVolume, int SampleVolume,
                   uint16_t Position, std::string& CurrentMusic, int FadeTime)
{
    const int index = MusicIndexOf(Name, List);
    if (index < 0)
        return;
    const TOneMusic& item = List[static_cast<size_t>(index)];
    if (item.Kind == mkSample) {
        // At its own full level, like a module: the global sound volume
        // alone makes it as loud as the setting says (at 50 half as loud,
        // not a quarter).
        if (SampleVolume != 0)
            Audio.SamplePlay(item.Handle, FullSampleVolume);
    } else if (item.Kind == mkMusic) {
        if (MusicVolume != 0) {
            // The module rises to its own full level: the global music volume
            // alone makes it as loud as the setting says, the same right after
            // the setting changed as for every module started later.
            Audio.ChannelSetVolume(item.Handle, 0);
            Audio.ChannelSlideVolume(item.Handle, FullModuleVolume, FadeTime > 0 ? static_cast<uint32_t>(FadeTime) : 0);
            Audio.MusicPlay(item.Handle, Position);
        }
        CurrentMusic = Name;
    }
}

void StopAllMusic(IAudio& Audio, const TMusicList& List, bool StopSamples)
{
    for (const TOneMusic& item : List) {
        if (item.Kind == mkMusic)
            Audio.ChannelStop(item.Handle);
        else if (StopSamples)
            Audio.SampleStop(item.Handle);
    }
}
