#include "platform/AudioSdl.h"

#include "platform/AudioMixer.h"

#include <SDL.h>

namespace {

class TSdlAudio final : public TAudioMixer {
public:
    ~TSdlAudio() override
    {
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        if (m_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

protected:
    bool OpenOutput(int Frequency) override
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_subsystem = true;
        SDL_AudioSpec want{};
        want.freq = Frequency;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_subsystem = false;
            return false;
        }
        return true;
    }

    void SetOutputRunning(bool Running) override { SDL_PauseAudioDevice(m_device, Running ? 0 : 1); }
    void LockOutput() const override
    {
        if (m_device != 0)
            SDL_LockAudioDevice(m_device);
    }
    void UnlockOutput() const override
    {
        if (m_device != 0)
            SDL_UnlockAudioDevice(m_device);
    }

private:
    // SDL holds the device lock while it asks for sound.
    static void SDLCALL Callback(void* Self, Uint8* Stream, int Length)
    {
        static_cast<TSdlAudio*>(Self)->Mix(reinterpret_cast<float*>(Stream), size_t(Length) / (2 * sizeof(float)));
    }

    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
};

} // namespace

std::unique_ptr<IAudio> CreateSdlAudio()
{
    return std::make_unique<TSdlAudio>();
}
