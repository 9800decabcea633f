#pragma once
// The audio layer's whole behaviour over a pull mixer: the output asks for
// frames (Mix) and gets the sum of the playing modules and voices at their
// volumes. A backend adds the output: it opens it in OpenOutput, runs or halts
// it in SetOutputRunning and guards the mixer's state with LockOutput and
// UnlockOutput when Mix runs on another thread.
#include "platform/Audio.h"
#include "platform/AudioDecoders.h"

#include <map>
#include <memory>
#include <vector>

class TAudioMixer : public IAudio {
public:
    explicit TAudioMixer(TAudioDecoders Decoders = StandardAudioDecoders());
    ~TAudioMixer() override;

    uint32_t GetVersion() const override { return AudioVersion18; }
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

    // The highest level the output reaches (1 is full scale): louder sums of
    // overlapping sounds are turned down to it, and a peak is let go of over
    // about LimiterReleaseSeconds.
    static constexpr float LimiterCeiling = 0.89f; // -1 dB
    static constexpr double LimiterReleaseSeconds = 0.2;

    // Fills Frames interleaved stereo frames at the output frequency (values
    // within -LimiterCeiling..LimiterCeiling) and moves every voice, module
    // and slide on by them; only silence, and nothing moves, unless the output
    // is started. The caller holds the output lock.
    void Mix(float* Out, size_t Frames);

    // What is sounding, for tests and diagnostics.
    int Frequency() const { return m_rate; }
    bool IsRunning() const { return m_running; }
    // These take the output lock.
    // A playing module, or a voice that has not ended.
    bool IsPlaying(TAudioHandle Channel) const;
    // The current volume of a module or voice (fractional during a slide);
    // -1 for any other handle.
    double ChannelVolume(TAudioHandle Channel) const;
    // The sounding voices of a sample, the one that has played longest first.
    std::vector<TAudioHandle> SampleVoices(TAudioHandle Sample) const;

protected:
    virtual bool OpenOutput(int Frequency) { return true; }
    virtual void SetOutputRunning(bool Running) {}
    virtual void LockOutput() const {}
    virtual void UnlockOutput() const {}

private:
    class TVolume;
    struct TSample;
    struct TModule;
    struct TVoice;
    class TLock;

    TAudioHandle NewHandle();
    TVolume* FindVolume(TAudioHandle Channel);
    const TVolume* FindVolume(TAudioHandle Channel) const;
    void EraseVoicesOf(TAudioHandle Sample);
    std::vector<TAudioHandle> VoicesOf(TAudioHandle Sample) const;
    void MixModule(TModule& Module, float* Out, size_t Frames);
    // False when the voice has reached its end.
    bool MixVoice(TVoice& Voice, float* Out, size_t Frames);
    void Limit(float* Out, size_t Frames);

    TAudioDecoders m_decoders;
    int m_rate = 0;
    bool m_running = false;
    int m_musicVolume = 100;
    int m_sampleVolume = 100;
    TAudioHandle m_lastHandle = 0;
    std::map<TAudioHandle, std::unique_ptr<TSample>> m_samples;
    std::map<TAudioHandle, std::unique_ptr<TModule>> m_modules;
    // In the order they started.
    std::vector<TVoice> m_voices;
    std::vector<float> m_scratch;
    // The peak the limiter follows, and its fall per frame.
    float m_limiterPeak = 0;
    float m_limiterRelease = 0;
};
