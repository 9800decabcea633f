#pragma once
// Small sounds made by the tests: an Ogg Vorbis tone and a ProTracker module.
#include <cstdint>
#include <vector>

// A sine tone of Hz at Rate, Channels 1 or 2, Ms long, amplitude 0.5.
std::vector<uint8_t> MakeTestOgg(int Rate, int Channels, int Ms, double Hz);

// A four-channel ProTracker module ("M.K.") of two orders, each one pattern of
// 64 rows with a looped square-wave instrument sounding on every 16th row; the
// second pattern sets speed 3 (the module starts at 6).
std::vector<uint8_t> MakeTestModule();
