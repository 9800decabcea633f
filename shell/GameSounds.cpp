// Sounds: a sample or module played at once, the timed sound queue served
// once a frame, music changes with a fade-out, a pause and a fade-in, and
// the volume sliders of the options window.
#include "shell/GameEngine.h"

#include "foundation/NumText.h"

#include <algorithm>
#include <optional>

namespace {

// Whether tick a lies after tick b on the wrapping 32-bit clock.
bool TickAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }
bool TickAfter(uint32_t a, int32_t b) { return TickAfter(a, static_cast<uint32_t>(b)); }

// The rounded position of a volume slider, within 0..100; nothing when there is no such slider.
std::optional<int32_t> SliderPosition(const TQorInterfaceEngine& engine, const std::string& name)
{
    if (!engine.FindObject(name))
        return std::nullopt;
    return std::clamp(RoundToInt32(TextToFloat(VarToStr(engine.GetProperty(name, "Position")))), 0, 100);
}

} // namespace

void TQorGameEngine::PlaySound(const std::string& name)
{
    PlayMusicItem(Audio, name, MusicList, MusicVolume, SoundVolume, 0, CurrentMusic, 1000);
}

void TQorGameEngine::QueueSound(const std::string& name, int32_t startTime, bool repeat, int32_t period,
                                int32_t workPeriod, int32_t pausePeriod)
{
    TSoundEffect entry;
    entry.Name = name;
    entry.NextTime = startTime == -1 ? static_cast<int32_t>(FrameTime) : startTime;
    entry.Repeat = repeat;
    entry.Period = period;
    entry.WorkPeriod = workPeriod;
    entry.PausePeriod = pausePeriod;
    entry.WindowStart = entry.NextTime;
    SoundEffects.push_back(std::move(entry));
}

void TQorGameEngine::TickSounds(uint32_t now)
{
    // The sound device is looked after here, on the main thread: one that
    // was lost, or was not there at start, is opened when it appears.
    const bool open = Audio.KeepOutput(now);
    if (open != SoundOutputOpen) {
        SoundOutputOpen = open;
        WriteLog(open ? "Sound device opened." : "Sound device lost: the sound comes back when it does.",
                 open ? TLogSeverity::Information : TLogSeverity::Warning);
    }

    if (PendingMusicTime != -1 && TickAfter(now, PendingMusicTime)) {
        PendingMusicTime = -1;
        StopAllMusic(Audio, MusicList, false);
        PlayMusicItem(Audio, PendingMusic, MusicList, MusicVolume, SoundVolume, PendingPosition, CurrentMusic,
                      PendingFadeIn);
    }

    size_t i = 0;
    while (i < SoundEffects.size()) {
        TSoundEffect& entry = SoundEffects[i];
        if (!TickAfter(now, entry.NextTime)) {
            ++i;
            continue;
        }
        if (!entry.Repeat) {
            const std::string name = entry.Name;
            SoundEffects.erase(SoundEffects.begin() + std::ptrdiff_t(i));
            PlaySound(name);
            continue;
        }
        if (entry.WorkPeriod > 0) {
            if (!TickAfter(now, entry.WindowStart)) {
                ++i;
                continue;
            }
            // The window is over: the next one opens after the pause.
            if (!TickAfter(static_cast<uint32_t>(entry.WindowStart) + static_cast<uint32_t>(entry.WorkPeriod), now)) {
                entry.WindowStart += entry.WorkPeriod + entry.PausePeriod;
                ++i;
                continue;
            }
        }
        entry.NextTime = static_cast<int32_t>(now + static_cast<uint32_t>(entry.Period));
        PlaySound(entry.Name);
        ++i;
    }
}

void TQorGameEngine::ChangeMusic(const std::string& name, int32_t fadeOut, int32_t fadeIn, uint16_t position,
                                 int32_t delay)
{
    if (TAudioHandle current = GetMusicHandle(CurrentMusic, MusicList))
        Audio.ChannelSlideVolume(current, 0, static_cast<uint32_t>(std::max(fadeOut, 0)));
    PendingMusic = name;
    PendingMusicTime = static_cast<int32_t>(Platform.GetTickCount() + static_cast<uint32_t>(fadeOut) +
                                            static_cast<uint32_t>(delay));
    PendingFadeIn = fadeIn;
    PendingPosition = position;
}

void TQorGameEngine::WOptions_SMusicVolume_Change()
{
    const auto position = SliderPosition(*InterfaceEngine, "WOptions_SMusicVolume");
    if (!position)
        return;
    const int32_t old = MusicVolume;
    MusicVolume = *position;
    Audio.SetGlobalVolumes(MusicVolume, SoundVolume);
    // A module named while the music was off never started: it starts now.
    if (old == 0) {
        const int index = MusicIndexOf(CurrentMusic, MusicList);
        if (index >= 0 && MusicList[size_t(index)].Kind == mkMusic)
            Audio.MusicPlay(MusicList[size_t(index)].Handle, 0);
    }
}

void TQorGameEngine::WOptions_SSoundVolume_Change()
{
    const auto position = SliderPosition(*InterfaceEngine, "WOptions_SSoundVolume");
    if (!position)
        return;
    SoundVolume = *position;
    Audio.SetGlobalVolumes(MusicVolume, SoundVolume);
}
