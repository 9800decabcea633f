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
    bool KeepOutput(uint32_t Now) override;
    bool OutputOpen() const override { return m_outputOpen; }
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
    // overlapping sounds are turned down to it smoothly. The limiter looks
    // LimiterLookaheadSeconds ahead, so that the gain has come down when a
    // peak arrives (the whole output is that much later), and lets go of a
    // peak over about LimiterReleaseSeconds.
    static constexpr float LimiterCeiling = 0.89f; // -1 dB
    static constexpr double LimiterReleaseSeconds = 0.2;
    static constexpr double LimiterLookaheadSeconds = 0.003;
    // The frames by which the output follows the mix at Frequency.
    static size_t LimiterDelayFrames(int Frequency) { return size_t(LimiterLookaheadSeconds * Frequency); }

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

    // How often KeepOutput looks at the output.
    static constexpr uint32_t OutputCheckMs = 200;

protected:
    enum class TOpening {
        Open,     // the output plays
        Absent,   // no output now; one may come later
        Unusable, // this backend can never play here
    };
    // Opens the output at Frequency; called on the main thread by Init and,
    // while there is none, by KeepOutput.
    virtual TOpening OpenOutput(int Frequency) { return TOpening::Open; }
    // Whether the open output still plays (a device the system took away
    // does not); a quick look, on the main thread.
    virtual bool OutputAlive() { return true; }
    // Lets go of an output that no longer plays; the main thread.
    virtual void CloseOutput() {}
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
    // The least of the gains the frames in the lookahead need, after the
    // frame whose gain Need is was added.
    float LeastNeededGain(float Need);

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
    bool m_outputOpen = false;
    bool m_outputChecked = false;
    uint32_t m_outputCheck = 0;
    // The limiter: the mix waits in a delay line of m_limiterWindow - 1
    // frames; the gains the frames of the window need (their least found
    // with a queue of rising gains), the gain that follows them back up, and
    // its average over the window, which is what the frame leaving the delay
    // line gets.
    size_t m_limiterWindow = 1;
    std::vector<float> m_limiterDelay;
    size_t m_limiterAt = 0;
    uint64_t m_limiterFrame = 0;
    struct TNeed {
        uint64_t Frame;
        float Gain;
    };
    std::vector<TNeed> m_limiterNeeds; // a ring of m_limiterWindow
    size_t m_needsFront = 0;
    size_t m_needsCount = 0;
    float m_limiterGain = 1;
    std::vector<float> m_limiterGains; // a ring of m_limiterWindow
    double m_limiterGainSum = 0;
    float m_limiterRelease = 0;
};
