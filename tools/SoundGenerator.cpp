// The sample sounds in the sample-data builder.
#include "tools/DataGen.h"
#include "tools/SoundData.h"

QOR_DATA_GENERATOR(Sounds, 30)
{
    for (const TSoundFile& f : MakeSampleSounds())
        out.WriteBytes(f.Name, f.Bytes);
}
