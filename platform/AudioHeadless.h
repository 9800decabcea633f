#pragma once
// The audio layer without a sound device: every call is recorded with its
// arguments, its result and the clock, and the sound is mixed only when a test
// asks for it (Mix, MixFor).
#include "platform/AudioMixer.h"

#include <functional>
#include <string>
#include <vector>

struct TAudioCall {
    uint32_t Tick = 0;
    std::string Name; // the IAudio method, such as "SamplePlay"
    // In the order of the method's parameters; a data block is given by its
    // size. A time or handle is a plain number.
    std::vector<int64_t> Args;
    // The returned handle, version or truth value; 0 for calls that return nothing.
    int64_t Result = 0;

    bool operator==(const TAudioCall&) const = default;
};

class THeadlessAudio : public TAudioMixer {
public:
    explicit THeadlessAudio(std::function<uint32_t()> Clock, TAudioDecoders Decoders = StandardAudioDecoders());

    uint32_t GetVersion() const override;
    bool Init(int Frequency) override;
    void Start() override;
    void Pause() override;
    void Stop() override;
    void SetGlobalVolumes(int MusicVolume, int SampleVolume) override;
    TAudioHandle SampleLoad(const void* Data, size_t Size, int MaxVoices) override;
    TAudioHandle MusicLoad(const void* Data, size_t Size) override;
    TAudioHandle SamplePlay(TAudioHandle Sample, int Volume) override;
    void ChannelSetVolume(TAudioHandle Channel, int Volume) override;
    void ChannelSlideVolume(TAudioHandle Channel, int Volume, uint32_t Time) override;
    void MusicPlay(TAudioHandle Music, int Order) override;
    void ChannelStop(TAudioHandle Channel) override;
    void SampleStop(TAudioHandle Sample) override;
    void SampleFree(TAudioHandle Sample) override;
    void MusicFree(TAudioHandle Music) override;

    const std::vector<TAudioCall>& Calls() const { return m_calls; }
    // The recorded calls of one name, in order.
    std::vector<TAudioCall> CallsNamed(const std::string& Name) const;
    void ClearCalls() { m_calls.clear(); }

    // Stand-ins for a machine whose audio differs: another version number,
    // an audio system that cannot play at all, or no output device for now
    // (a sound server not yet started, or gone).
    void SetVersion(uint32_t Version) { m_version = Version; }
    void SetOutputFails(bool Fails) { m_outputFails = Fails; }
    void SetOutputAbsent(bool Absent) { m_outputAbsent = Absent; }
    // How often the output was opened, Init's opening included.
    int OutputOpenings() const { return m_openings; }

    // Mixes Ms milliseconds at the output frequency; interleaved stereo.
    std::vector<float> MixFor(uint32_t Ms);

protected:
    TOpening OpenOutput(int Frequency) override;
    bool OutputAlive() override { return !m_outputAbsent; }

private:
    int64_t Record(std::string Name, std::vector<int64_t> Args, int64_t Result = 0) const;

    std::function<uint32_t()> m_clock;
    uint32_t m_version = AudioVersion18;
    bool m_outputFails = false;
    bool m_outputAbsent = false;
    int m_openings = 0;
    mutable std::vector<TAudioCall> m_calls;
};
