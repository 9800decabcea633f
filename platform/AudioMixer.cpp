#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

int ClampVolume(int Volume)
{
    return std::clamp(Volume, 0, 100);
}

template <class T>
std::unique_ptr<T> TakeOut(std::map<TAudioHandle, std::unique_ptr<T>>& Map, TAudioHandle Handle)
{
    std::unique_ptr<T> taken;
    if (auto found = Map.find(Handle); found != Map.end()) {
        taken = std::move(found->second);
        Map.erase(found);
    }
    return taken;
}

} // namespace

// A channel's volume, 0..100, moving frame by frame during a slide.
class TAudioMixer::TVolume {
public:
    double Now() const { return m_now; }

    void Set(double Volume)
    {
        m_now = Volume;
        m_left = 0;
    }

    void Slide(double Volume, uint64_t Frames)
    {
        if (Frames == 0) {
            Set(Volume);
            return;
        }
        m_to = Volume;
        m_step = (Volume - m_now) / double(Frames);
        m_left = Frames;
    }

    // The volume of the next frame; the slide moves on by that frame.
    double Next()
    {
        double volume = m_now;
        Skip(1);
        return volume;
    }

    void Skip(uint64_t Frames)
    {
        if (m_left == 0)
            return;
        if (Frames >= m_left) {
            Set(m_to);
        } else {
            m_left -= Frames;
            m_now += m_step * double(Frames);
        }
    }

private:
    double m_now = 100;
    double m_to = 100;
    double m_step = 0;
    uint64_t m_left = 0;
};

struct TAudioMixer::TSample {
    TSamplePcm Pcm;
    int MaxVoices = 1;
};

struct TAudioMixer::TModule {
    std::unique_ptr<IModulePlayer> Player;
    TVolume Volume;
    bool Playing = false;
};

struct TAudioMixer::TVoice {
    TAudioHandle Handle = 0;
    TAudioHandle SampleHandle = 0;
    const TSample* Sample = nullptr;
    double Position = 0; // in frames of the sample
    TVolume Volume;
};

class TAudioMixer::TLock {
public:
    explicit TLock(const TAudioMixer& Mixer) : m_mixer(Mixer) { m_mixer.LockOutput(); }
    ~TLock() { m_mixer.UnlockOutput(); }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

private:
    const TAudioMixer& m_mixer;
};

TAudioMixer::TAudioMixer(TAudioDecoders Decoders) : m_decoders(std::move(Decoders)) {}

TAudioMixer::~TAudioMixer() = default;

bool TAudioMixer::Init(int Frequency)
{
    if (m_rate != 0 || Frequency < 8000 || Frequency > 192000)
        return false;
    const TOpening opening = OpenOutput(Frequency);
    if (opening == TOpening::Unusable)
        return false;
    // The limiter lets go of a peak by 1/e in LimiterReleaseSeconds.
    m_limiterRelease = float(std::exp(-1.0 / (LimiterReleaseSeconds * Frequency)));
    m_limiterWindow = LimiterDelayFrames(Frequency) + 1;
    m_limiterDelay.assign(2 * (m_limiterWindow - 1), 0.0f);
    m_limiterNeeds.assign(m_limiterWindow, TNeed{0, 1.0f});
    m_limiterGains.assign(m_limiterWindow, 1.0f);
    m_limiterGainSum = double(m_limiterWindow);
    m_scratch.resize(2 * 4096); // so that the output thread seldom allocates
    TLock lock(*this);
    m_rate = Frequency;
    m_outputOpen = opening == TOpening::Open;
    return true;
}

bool TAudioMixer::KeepOutput(uint32_t Now)
{
    if (m_rate == 0)
        return false;
    if (m_outputChecked && Now - m_outputCheck < OutputCheckMs)
        return m_outputOpen;
    m_outputChecked = true;
    m_outputCheck = Now;
    if (m_outputOpen && OutputAlive())
        return true;
    if (m_outputOpen)
        CloseOutput();
    m_outputOpen = OpenOutput(m_rate) == TOpening::Open;
    return m_outputOpen;
}

void TAudioMixer::Start()
{
    if (m_rate == 0)
        return;
    {
        TLock lock(*this);
        m_running = true;
    }
    SetOutputRunning(true);
}

void TAudioMixer::Pause()
{
    if (m_rate == 0)
        return;
    SetOutputRunning(false);
    TLock lock(*this);
    m_running = false;
}

void TAudioMixer::Stop()
{
    if (m_rate == 0)
        return;
    SetOutputRunning(false);
    TLock lock(*this);
    m_running = false;
    m_voices.clear();
    for (auto& [handle, module] : m_modules)
        module->Playing = false;
}

void TAudioMixer::SetGlobalVolumes(int MusicVolume, int SampleVolume)
{
    TLock lock(*this);
    m_musicVolume = ClampVolume(MusicVolume);
    m_sampleVolume = ClampVolume(SampleVolume);
}

TAudioHandle TAudioMixer::NewHandle()
{
    if (++m_lastHandle == 0)
        ++m_lastHandle;
    return m_lastHandle;
}

TAudioHandle TAudioMixer::SampleLoad(const void* Data, size_t Size, int MaxVoices)
{
    if (m_rate == 0 || !Data || Size == 0 || !m_decoders.DecodeSample)
        return 0;
    // Decoding takes a while: the output keeps playing meanwhile.
    auto sample = std::make_unique<TSample>();
    try {
        auto pcm = m_decoders.DecodeSample(static_cast<const uint8_t*>(Data), Size);
        if (!pcm || pcm->Rate <= 0 || (pcm->Channels != 1 && pcm->Channels != 2) || pcm->Frames() == 0)
            return 0;
        sample->Pcm = std::move(*pcm);
    } catch (...) {
        return 0;
    }
    sample->MaxVoices = std::max(MaxVoices, 1);
    TLock lock(*this);
    TAudioHandle handle = NewHandle();
    m_samples[handle] = std::move(sample);
    return handle;
}

TAudioHandle TAudioMixer::MusicLoad(const void* Data, size_t Size)
{
    if (m_rate == 0 || !Data || Size == 0 || !m_decoders.OpenModule)
        return 0;
    auto module = std::make_unique<TModule>();
    try {
        module->Player = m_decoders.OpenModule(static_cast<const uint8_t*>(Data), Size);
    } catch (...) {
        return 0;
    }
    if (!module->Player)
        return 0;
    TLock lock(*this);
    TAudioHandle handle = NewHandle();
    m_modules[handle] = std::move(module);
    return handle;
}

TAudioHandle TAudioMixer::SamplePlay(TAudioHandle Sample, int Volume)
{
    TLock lock(*this);
    auto found = m_samples.find(Sample);
    if (found == m_samples.end())
        return 0;
    const TSample& sample = *found->second;
    std::vector<TAudioHandle> voices = VoicesOf(Sample);
    if (int(voices.size()) >= sample.MaxVoices) {
        TAudioHandle oldest = voices.front();
        std::erase_if(m_voices, [&](const TVoice& v) { return v.Handle == oldest; });
    }
    TVoice voice;
    voice.Handle = NewHandle();
    voice.SampleHandle = Sample;
    voice.Sample = &sample;
    voice.Volume.Set(ClampVolume(Volume));
    m_voices.push_back(voice);
    return voice.Handle;
}

TAudioMixer::TVolume* TAudioMixer::FindVolume(TAudioHandle Channel)
{
    return const_cast<TVolume*>(std::as_const(*this).FindVolume(Channel));
}

const TAudioMixer::TVolume* TAudioMixer::FindVolume(TAudioHandle Channel) const
{
    if (auto found = m_modules.find(Channel); found != m_modules.end())
        return &found->second->Volume;
    for (const TVoice& voice : m_voices)
        if (voice.Handle == Channel)
            return &voice.Volume;
    return nullptr;
}

void TAudioMixer::ChannelSetVolume(TAudioHandle Channel, int Volume)
{
    TLock lock(*this);
    if (TVolume* volume = FindVolume(Channel))
        volume->Set(ClampVolume(Volume));
}

void TAudioMixer::ChannelSlideVolume(TAudioHandle Channel, int Volume, uint32_t Time)
{
    TLock lock(*this);
    if (TVolume* volume = FindVolume(Channel))
        volume->Slide(ClampVolume(Volume), uint64_t(Time) * uint64_t(m_rate) / 1000);
}

void TAudioMixer::MusicPlay(TAudioHandle Music, int Order)
{
    TLock lock(*this);
    if (auto found = m_modules.find(Music); found != m_modules.end())
        if (found->second->Player->Restart(Order))
            found->second->Playing = true;
}

void TAudioMixer::ChannelStop(TAudioHandle Channel)
{
    TLock lock(*this);
    if (auto found = m_modules.find(Channel); found != m_modules.end())
        found->second->Playing = false;
    else
        std::erase_if(m_voices, [&](const TVoice& v) { return v.Handle == Channel; });
}

void TAudioMixer::EraseVoicesOf(TAudioHandle Sample)
{
    std::erase_if(m_voices, [&](const TVoice& v) { return v.SampleHandle == Sample; });
}

void TAudioMixer::SampleStop(TAudioHandle Sample)
{
    TLock lock(*this);
    EraseVoicesOf(Sample);
}

// Sounds are freed outside the output lock: giving back their memory takes a
// while.
void TAudioMixer::SampleFree(TAudioHandle Sample)
{
    std::unique_ptr<TSample> freed;
    TLock lock(*this);
    EraseVoicesOf(Sample);
    freed = TakeOut(m_samples, Sample);
}

void TAudioMixer::MusicFree(TAudioHandle Music)
{
    std::unique_ptr<TModule> freed;
    TLock lock(*this);
    freed = TakeOut(m_modules, Music);
}

bool TAudioMixer::IsPlaying(TAudioHandle Channel) const
{
    TLock lock(*this);
    if (auto found = m_modules.find(Channel); found != m_modules.end())
        return found->second->Playing;
    return std::any_of(m_voices.begin(), m_voices.end(), [&](const TVoice& v) { return v.Handle == Channel; });
}

double TAudioMixer::ChannelVolume(TAudioHandle Channel) const
{
    TLock lock(*this);
    const TVolume* volume = FindVolume(Channel);
    return volume ? volume->Now() : -1;
}

std::vector<TAudioHandle> TAudioMixer::SampleVoices(TAudioHandle Sample) const
{
    TLock lock(*this);
    return VoicesOf(Sample);
}

std::vector<TAudioHandle> TAudioMixer::VoicesOf(TAudioHandle Sample) const
{
    std::vector<TAudioHandle> voices;
    for (const TVoice& voice : m_voices)
        if (voice.SampleHandle == Sample)
            voices.push_back(voice.Handle);
    return voices;
}

void TAudioMixer::Mix(float* Out, size_t Frames)
{
    std::fill(Out, Out + 2 * Frames, 0.0f);
    if (!m_running || m_rate == 0)
        return;
    for (auto& [handle, module] : m_modules) {
        if (module->Playing)
            MixModule(*module, Out, Frames);
        else
            module->Volume.Skip(Frames);
    }
    std::erase_if(m_voices, [&](TVoice& v) { return !MixVoice(v, Out, Frames); });
    Limit(Out, Frames);
}

// Sounds that play together add up beyond full scale, where the output would
// clip. Each frame needs the gain that brings its louder channel down to the
// ceiling (1 when it is below). The mix waits in a delay line one window
// long; the gain a frame leaves with is the average, over the window, of a
// gain that drops at once to the least any frame of its window needs and
// rises back slowly. Every one of those is at most what the leaving frame
// needs, so the output stays within the ceiling, and the gain comes down in
// a straight line over the window before the peak arrives instead of cutting
// its top off. A single sound below the ceiling passes unchanged (later by the
// window).
void TAudioMixer::Limit(float* Out, size_t Frames)
{
    const size_t delay = m_limiterWindow - 1;
    for (size_t i = 0; i < Frames; ++i) {
        float& left = Out[2 * i];
        float& right = Out[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        const float least = LeastNeededGain(peak > LimiterCeiling ? LimiterCeiling / peak : 1.0f);
        m_limiterGain = std::min(least, 1.0f - (1.0f - m_limiterGain) * m_limiterRelease);
        const size_t slot = size_t(m_limiterFrame % m_limiterWindow);
        m_limiterGainSum += double(m_limiterGain) - double(m_limiterGains[slot]);
        m_limiterGains[slot] = m_limiterGain;
        // Summing up and taking away drifts; once a window it starts afresh.
        if (slot == 0) {
            m_limiterGainSum = 0;
            for (float g : m_limiterGains)
                m_limiterGainSum += g;
        }
        const float gain = std::min(1.0f, float(m_limiterGainSum / double(m_limiterWindow)));
        ++m_limiterFrame;
        float outLeft = left, outRight = right;
        if (delay > 0) {
            float* waiting = &m_limiterDelay[2 * m_limiterAt];
            outLeft = waiting[0];
            outRight = waiting[1];
            waiting[0] = left;
            waiting[1] = right;
            m_limiterAt = (m_limiterAt + 1) % delay;
        }
        left = std::clamp(outLeft * gain, -LimiterCeiling, LimiterCeiling);
        right = std::clamp(outRight * gain, -LimiterCeiling, LimiterCeiling);
    }
}

float TAudioMixer::LeastNeededGain(float Need)
{
    const size_t size = m_limiterNeeds.size();
    // Frames that have left the window go first.
    while (m_needsCount > 0 && m_limiterNeeds[m_needsFront].Frame + m_limiterWindow <= m_limiterFrame) {
        m_needsFront = (m_needsFront + 1) % size;
        --m_needsCount;
    }
    // Gains rise from the front of the queue to its back; a gain at least
    // as high as the new one can never be the least again.
    while (m_needsCount > 0 && m_limiterNeeds[(m_needsFront + m_needsCount - 1) % size].Gain >= Need)
        --m_needsCount;
    m_limiterNeeds[(m_needsFront + m_needsCount) % size] = TNeed{m_limiterFrame, Need};
    ++m_needsCount;
    return m_limiterNeeds[m_needsFront].Gain;
}

void TAudioMixer::MixModule(TModule& Module, float* Out, size_t Frames)
{
    if (m_scratch.size() < 2 * Frames)
        m_scratch.resize(2 * Frames);
    size_t rendered = Module.Player->Render(m_rate, m_scratch.data(), Frames);
    double global = m_musicVolume / 10000.0;
    for (size_t i = 0; i < rendered; ++i) {
        double gain = Module.Volume.Next() * global;
        Out[2 * i] += float(gain * m_scratch[2 * i]);
        Out[2 * i + 1] += float(gain * m_scratch[2 * i + 1]);
    }
    Module.Volume.Skip(Frames - rendered);
    if (rendered < Frames)
        Module.Playing = false;
}

bool TAudioMixer::MixVoice(TVoice& Voice, float* Out, size_t Frames)
{
    const TSamplePcm& pcm = Voice.Sample->Pcm;
    const size_t length = pcm.Frames();
    const size_t channels = size_t(pcm.Channels);
    const double step = double(pcm.Rate) / double(m_rate);
    const double global = m_sampleVolume / 10000.0;
    for (size_t i = 0; i < Frames; ++i) {
        size_t at = size_t(Voice.Position);
        if (at >= length)
            return false;
        // Straight-line interpolation between the two frames around the
        // position; exact when the rates agree.
        size_t next = at + 1 < length ? at + 1 : at;
        float frac = float(Voice.Position - double(at));
        const float* a = &pcm.Data[at * channels];
        const float* b = &pcm.Data[next * channels];
        float left = a[0] + (b[0] - a[0]) * frac;
        float right = channels == 2 ? a[1] + (b[1] - a[1]) * frac : left;
        double gain = Voice.Volume.Next() * global;
        Out[2 * i] += float(gain * left);
        Out[2 * i + 1] += float(gain * right);
        Voice.Position += step;
    }
    return size_t(Voice.Position) < length;
}
