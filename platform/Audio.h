#pragma once
// The game's sound device: samples played fire-and-forget, looping music
// modules, two global volumes and volume slides, all addressed by handles.
//
// Handles are 32-bit numbers that are never 0 and never reused: a sample, a
// music module (which is also the channel it plays on) and each playback of a
// sample (a voice) get their own. A handle of 0, or one that was freed or
// whose voice has ended, makes every call on it do nothing. No call reports an
// error to the game: what fails leaves the game silent.
//
// Volumes are 0..100 (values outside are clamped). What reaches the speaker is
// the channel's volume x the global volume of its kind / 100. Times are
// milliseconds of played sound: while the output is paused or stopped, slides
// wait along with the sound.
#include <cstddef>
#include <cstdint>

using TAudioHandle = uint32_t;

class IAudio {
public:
    virtual ~IAudio() = default;

    // The version of this audio layer: major number in the low word, minor in
    // the high word (1.8 is 0x00080001).
    virtual uint32_t GetVersion() const = 0;
    // Makes the audio layer ready at Frequency (8000..192000) samples per
    // second and opens the output. False when this layer can never play here
    // (no usable audio system), or when it is already initialised; then loads
    // give 0. True also when no output device is there yet: loads work, and
    // the sound plays once KeepOutput finds one (OutputOpen says which).
    virtual bool Init(int Frequency) = 0;
    // Called on the main thread once a frame with the game's tick clock:
    // every 200 ms it looks whether the output still plays, and opens
    // it again when it was lost or was never there (a sound server started
    // after the game). The output is opened and closed only by Init, this
    // call and the destructor, all on the main thread. True while the output
    // plays.
    virtual bool KeepOutput(uint32_t Now) = 0;
    // Whether an output device is open now.
    virtual bool OutputOpen() const = 0;
    // Starts, or resumes after Pause, the output.
    virtual void Start() = 0;
    // Halts the output; every voice, module and slide keeps its place.
    virtual void Pause() = 0;
    // Halts the output and stops every voice and module. Start begins again.
    virtual void Stop() = 0;
    // The global volumes of music modules and of samples.
    virtual void SetGlobalVolumes(int MusicVolume, int SampleVolume) = 0;

    // Decodes a whole Ogg Vorbis sample from memory. At most MaxVoices (at
    // least 1) playbacks of it sound at once; a further play replaces the
    // voice that has played longest. 0 when the data is not a sample.
    virtual TAudioHandle SampleLoad(const void* Data, size_t Size, int MaxVoices) = 0;
    // Loads a music module of any format the module library reads, from
    // memory. It loops, ramps its volume changes and starts at volume 100
    // when played. 0 when the data is not a module.
    virtual TAudioHandle MusicLoad(const void* Data, size_t Size) = 0;

    // Plays the sample once from its start at Volume; returns the voice.
    virtual TAudioHandle SamplePlay(TAudioHandle Sample, int Volume) = 0;
    // Sets a module's or a voice's volume at once, ending any slide of it.
    virtual void ChannelSetVolume(TAudioHandle Channel, int Volume) = 0;
    // Moves a module's or a voice's volume in a straight line from where it
    // is to Volume over Time ms (0: at once), replacing any slide of it.
    virtual void ChannelSlideVolume(TAudioHandle Channel, int Volume, uint32_t Time) = 0;
    // Plays the module from the start of pattern order Order (row 0), its
    // playing state reset, also when it already plays. An order the module
    // does not have starts nothing.
    virtual void MusicPlay(TAudioHandle Music, int Order) = 0;
    // Stops a module or a voice.
    virtual void ChannelStop(TAudioHandle Channel) = 0;
    // Stops every voice of a sample.
    virtual void SampleStop(TAudioHandle Sample) = 0;
    // Stop and release. The handles and those of the sample's voices become
    // dead.
    virtual void SampleFree(TAudioHandle Sample) = 0;
    virtual void MusicFree(TAudioHandle Music) = 0;
};

// The version the game was written for.
constexpr uint32_t AudioVersion18 = 0x00080001;
