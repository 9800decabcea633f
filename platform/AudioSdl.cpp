#include "platform/AudioSdl.h"

#include "platform/AudioMixer.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// The driver looked for while no output has ever opened and the player named
// none: the sound server's (PulseAudio's, which PipeWire's server answers as
// well). Asking it costs a fraction of a millisecond when no server runs,
// where SDL's whole list (ALSA's configuration above all) costs tens.
constexpr const char* SoundServerDriver = "pulseaudio";

class TSdlAudio final : public TAudioMixer {
public:
    explicit TSdlAudio(TAudioIdentity Identity) : m_identity(std::move(Identity)) {}

    ~TSdlAudio() override { CloseOutput(); }

protected:
    TOpening OpenOutput(int Frequency) override
    {
        m_frequency = Frequency;
        if (!DriverExists())
            return TOpening::Unusable;
        if (!OpenDevice())
            return TOpening::Absent;
        // A later opening keeps to the driver chosen now (SDL's own choice,
        // or the one SDL_AUDIODRIVER names), never a fallback that would hold
        // the hardware while the sound server is away.
        if (const char* driver = SDL_GetCurrentAudioDriver())
            m_driver = driver;
        return TOpening::Open;
    }

    bool OutputAlive() override { return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) != SDL_AUDIO_STOPPED; }

    void CloseOutput() override
    {
        if (m_device == 0)
            return;
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_device = 0;
    }

    void SetOutputRunning(bool Running) override
    {
        m_wantRunning = Running;
        if (m_device != 0)
            SDL_PauseAudioDevice(m_device, Running ? 0 : 1);
    }

    // The mixer's state has a lock of its own, held by SDL's audio thread
    // while it mixes and by the game's calls while they change it; the
    // device is opened and closed on the main thread without it.
    void LockOutput() const override { m_mixMutex.lock(); }
    void UnlockOutput() const override { m_mixMutex.unlock(); }

private:
    static void SDLCALL Callback(void* Self, Uint8* Stream, int Length)
    {
        auto* self = static_cast<TSdlAudio*>(Self);
        std::lock_guard<std::mutex> lock(self->m_mixMutex);
        self->Mix(reinterpret_cast<float*>(Stream), size_t(Length) / (2 * sizeof(float)));
    }

    // False when SDL_AUDIODRIVER names a driver this SDL does not have:
    // that never plays, however long the game waits.
    static bool DriverExists()
    {
        const char* named = std::getenv("SDL_AUDIODRIVER");
        if (!named || !*named)
            return true;
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
            if (SDL_strcasecmp(SDL_GetAudioDriver(i), named) == 0)
                return true;
        return false;
    }

    // What a desktop's mixer shows of the stream: the game's name, its icon
    // and its kind. SDL passes the names on; the icon and the role (which
    // SDL's PulseAudio driver leaves out) go to the sound server with the
    // client's properties, which it gives every stream of the client.
    void NameTheStream()
    {
        if (m_identity.Name.empty())
            return;
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, m_identity.Name.c_str());
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, m_identity.Name.c_str());
        if (!m_identity.Role.empty())
            SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, m_identity.Role.c_str());
        if (m_propsGiven)
            return;
        m_propsGiven = true;
        std::string props;
        if (const char* before = std::getenv("PULSE_PROP"); before && *before)
            props = before;
        if (!m_identity.IconName.empty())
            props += " application.icon_name='" + m_identity.IconName + "'";
        if (!m_identity.Role.empty())
            props += " media.role='" + m_identity.Role + "'";
        setenv("PULSE_PROP", props.c_str(), 1);
    }

    // Opens the default device of the audio driver.
    bool OpenDevice()
    {
        NameTheStream();
        if (!m_driver.empty())
            SDL_SetHint(SDL_HINT_AUDIODRIVER, m_driver.c_str());
        else if (m_tried)
            SDL_SetHint(SDL_HINT_AUDIODRIVER, SoundServerDriver);
        m_tried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec want{};
        want.freq = m_frequency;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(m_device, m_wantRunning ? 0 : 1);
        return true;
    }

    const TAudioIdentity m_identity;
    mutable std::mutex m_mixMutex;
    SDL_AudioDeviceID m_device = 0;
    int m_frequency = 0;
    bool m_wantRunning = false;
    // The driver that opened the output; none yet.
    std::string m_driver;
    bool m_tried = false;
    bool m_propsGiven = false;
};

} // namespace

std::unique_ptr<IAudio> CreateSdlAudio(const TAudioIdentity& Identity)
{
    return std::make_unique<TSdlAudio>(Identity);
}
