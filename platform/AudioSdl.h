#pragma once
// The audio layer on the default SDL2 audio device (SDL's own choice of
// driver, or the one named by SDL_AUDIODRIVER). The device opens on Init, in
// 32-bit float stereo at the asked frequency (SDL converts for the hardware),
// and again through KeepOutput when it was lost or not there at first: all
// of that on the main thread. The mixer runs on SDL's audio thread under a
// lock that every call takes.
#include "platform/Audio.h"

#include <memory>
#include <string>

// How the sound stream shows in a desktop's sound mixer.
struct TAudioIdentity {
    std::string Name;     // the program's name, also the stream's
    std::string IconName; // the name of the installed icon
    std::string Role;     // the stream's kind, such as "game"
};

std::unique_ptr<IAudio> CreateSdlAudio(const TAudioIdentity& Identity = {});
