#pragma once
// The SDL2 driver: the game's real window, display and input.
//
// The primary surface is a memory surface; Present uploads its changed
// rectangles into a streaming texture and shows the texture scaled to the
// window (1:1 in window mode, to the whole screen in full screen). Full screen
// is a borderless desktop-sized window on top. The driver owns SDL's video
// and events subsystems only (audio initialises its own subsystem).
#include "platform/Platform.h"

#include <memory>
#include <string>

// The SDL2 driver, or null with the reason in errorText when SDL's video
// cannot start (no display server, for example).
std::unique_ptr<TPlatform> CreateSdlPlatform(std::string& errorText);
