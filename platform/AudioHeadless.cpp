/*
 * Puts a call log around the mixer: each override runs the mixer's own method first and then
 * records the arguments and result. Handles, voices and slides therefore behave as they do with a
 * real output. No thread pulls sound here, so voices and slides advance only when the caller
 * mixes.
 */
#include "platform/AudioHeadless.h"

THeadlessAudio::THeadlessAudio(std::function<uint32_t()> Clock, TAudioDecoders Decoders)
    : TAudioMixer(std::move(Decoders)), m_clock(std::move(Clock))
{
}

// Hands Result back so that a caller can record and return in one expression. It is const, and
// m_calls mutable, because GetVersion is const. Without a clock the tick is 0.
int64_t THeadlessAudio::Record(std::string Name, std::vector<int64_t> Args, int64_t Result) const
{
    m_calls.push_back({m_clock ? m_clock() : 0, std::move(Name), std::move(Args), Result});
    return Result;
}

std::vector<TAudioCall> THeadlessAudio::CallsNamed(const std::string& Name) const
{
    std::vector<TAudioCall> calls;
    for (const TAudioCall& call : m_calls)
        if (call.Name == Name)
            calls.push_back(call);
    return calls;
}

std::vector<float> THeadlessAudio::MixFor(uint32_t Ms)
{
    // The frame count is rounded down: 10 ms at 44100 Hz give 441 frames, or 882 floats, but 1 ms
    // gives 44 frames.
    std::vector<float> out(2 * (size_t(Ms) * size_t(Frequency()) / 1000));
    // Until Start, and after Pause or Stop, this yields silence and moves no voice or slide.
    Mix(out.data(), out.size() / 2);
    return out;
}

uint32_t THeadlessAudio::GetVersion() const
{
    return uint32_t(Record("GetVersion", {}, m_version));
}

TAudioMixer::TOpening THeadlessAudio::OpenOutput(int Frequency)
{
    // Unusable wins over Absent: it makes Init fail, while Absent lets Init succeed and leaves the
    // opening to KeepOutput. Neither counts as an opening.
    if (m_outputFails)
        return TOpening::Unusable;
    if (m_outputAbsent)
        return TOpening::Absent;
    ++m_openings;
    return TOpening::Open;
}

bool THeadlessAudio::Init(int Frequency)
{
    return Record("Init", {Frequency}, TAudioMixer::Init(Frequency)) != 0;
}

void THeadlessAudio::Start()
{
    TAudioMixer::Start();
    Record("Start", {});
}

void THeadlessAudio::Pause()
{
    TAudioMixer::Pause();
    Record("Pause", {});
}

void THeadlessAudio::Stop()
{
    TAudioMixer::Stop();
    Record("Stop", {});
}

void THeadlessAudio::SetGlobalVolumes(int MusicVolume, int SampleVolume)
{
    TAudioMixer::SetGlobalVolumes(MusicVolume, SampleVolume);
    // The log keeps the values as passed: a volume of 150 is recorded as 150, though the mixer
    // clamps it to 100.
    Record("SetGlobalVolumes", {MusicVolume, SampleVolume});
}

TAudioHandle THeadlessAudio::SampleLoad(const void* Data, size_t Size, int MaxVoices)
{
    return TAudioHandle(Record("SampleLoad", {int64_t(Size), MaxVoices}, TAudioMixer::SampleLoad(Data, Size, MaxVoices)));
}

TAudioHandle THeadlessAudio::MusicLoad(const void* Data, size_t Size)
{
    return TAudioHandle(Record("MusicLoad", {int64_t(Size)}, TAudioMixer::MusicLoad(Data, Size)));
}

TAudioHandle THeadlessAudio::SamplePlay(TAudioHandle Sample, int Volume)
{
    // A voice replaced because MaxVoices was reached leaves no entry of its own.
    return TAudioHandle(Record("SamplePlay", {Sample, Volume}, TAudioMixer::SamplePlay(Sample, Volume)));
}

void THeadlessAudio::ChannelSetVolume(TAudioHandle Channel, int Volume)
{
    TAudioMixer::ChannelSetVolume(Channel, Volume);
    Record("ChannelSetVolume", {Channel, Volume});
}

void THeadlessAudio::ChannelSlideVolume(TAudioHandle Channel, int Volume, uint32_t Time)
{
    TAudioMixer::ChannelSlideVolume(Channel, Volume, Time);
    Record("ChannelSlideVolume", {Channel, Volume, Time});
}

void THeadlessAudio::MusicPlay(TAudioHandle Music, int Order)
{
    TAudioMixer::MusicPlay(Music, Order);
    // An order the module lacks is recorded just like one that started.
    Record("MusicPlay", {Music, Order});
}

void THeadlessAudio::ChannelStop(TAudioHandle Channel)
{
    TAudioMixer::ChannelStop(Channel);
    Record("ChannelStop", {Channel});
}

void THeadlessAudio::SampleStop(TAudioHandle Sample)
{
    TAudioMixer::SampleStop(Sample);
    Record("SampleStop", {Sample});
}

void THeadlessAudio::SampleFree(TAudioHandle Sample)
{
    TAudioMixer::SampleFree(Sample);
    Record("SampleFree", {Sample});
}

void THeadlessAudio::MusicFree(TAudioHandle Music)
{
    TAudioMixer::MusicFree(Music);
    Record("MusicFree", {Music});
}
