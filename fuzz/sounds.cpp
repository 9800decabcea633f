// Arbitrary bytes as a sound entry of the archive, loaded into the sound list
// both as a sample and as a music module, played from an order the bytes
// choose and mixed for a moment: the decoders and the mixer must answer with a
// sound or with a handle of 0, never crash, hang or read outside the input.
#include "foundation/MemoryStream.h"
#include "graphics/Music.h"
#include "platform/AudioHeadless.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    THeadlessAudio audio([] { return 0u; });
    if (!audio.Init(22050))
        __builtin_trap();
    audio.Start();
    const TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TMusicList list;
    LoadMusicFromStream(audio, stream, "a.ogg", mkSample, list);
    LoadMusicFromStream(audio, stream, "b.mo3", mkMusic, list);
    std::string current;
    const uint16_t order = size > 0 ? data[0] % 4 : 0;
    PlayMusicItem(audio, "a.ogg", list, 100, 100, 0, current, 0);
    PlayMusicItem(audio, "b.mo3", list, 100, 100, order, current, 20);
    for (float v : audio.MixFor(60))
        if (!std::isfinite(v) || v < -1 || v > 1)
            __builtin_trap();
    StopAllMusic(audio, list, true);
    while (!list.empty())
        DeleteMusic(audio, 0, list);
    return 0;
}
