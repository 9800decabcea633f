#pragma once
// The audio layer on the default SDL2 audio device (SDL's own choice of
// driver, or the one named by SDL_AUDIODRIVER). The device opens on Init, in
// 32-bit float stereo at the asked frequency (SDL converts for the hardware);
// the mixer runs on SDL's audio thread and every call takes the device lock.
#include "platform/Audio.h"

#include <memory>

std::unique_ptr<IAudio> CreateSdlAudio();
