#include "platform/AudioSdl.h"

#include "platform/AudioMixer.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// How often a lost output is looked for, and tried again once lost.
constexpr std::chrono::milliseconds WatchPeriod(200);

class TSdlAudio final : public TAudioMixer {
public:
    ~TSdlAudio() override
    {
        {
            std::lock_guard<std::mutex> lock(m_watchMutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_watcher.joinable())
            m_watcher.join();
        std::lock_guard<std::mutex> device(m_deviceMutex);
        CloseDevice();
    }

protected:
    bool OpenOutput(int Frequency) override
    {
        std::lock_guard<std::mutex> device(m_deviceMutex);
        m_frequency = Frequency;
        if (!OpenDevice())
            return false;
        // A later opening keeps to the driver chosen now (SDL's own choice,
        // or the one SDL_AUDIODRIVER names), never a fallback that would hold
        // the hardware while the sound server is away.
        if (const char* driver = SDL_GetCurrentAudioDriver())
            m_driver = driver;
        m_watcher = std::thread([this] { Watch(); });
        return true;
    }

    void SetOutputRunning(bool Running) override
    {
        std::lock_guard<std::mutex> device(m_deviceMutex);
        m_wantRunning = Running;
        if (m_device != 0)
            SDL_PauseAudioDevice(m_device, Running ? 0 : 1);
    }

    // The mixer's state has a lock of its own, so that the device can be
    // closed and opened again while the game goes on playing into it.
    void LockOutput() const override { m_mixMutex.lock(); }
    void UnlockOutput() const override { m_mixMutex.unlock(); }

private:
    static void SDLCALL Callback(void* Self, Uint8* Stream, int Length)
    {
        auto* self = static_cast<TSdlAudio*>(Self);
        std::lock_guard<std::mutex> lock(self->m_mixMutex);
        self->Mix(reinterpret_cast<float*>(Stream), size_t(Length) / (2 * sizeof(float)));
    }

    // Opens the default device of the audio driver; the caller holds the
    // device mutex.
    bool OpenDevice()
    {
        if (!m_driver.empty())
            SDL_SetHint(SDL_HINT_AUDIODRIVER, m_driver.c_str());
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

    void CloseDevice()
    {
        if (m_device == 0)
            return;
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_device = 0;
    }

    // A device that the system took away (a sound server that ended, a
    // headset pulled out) stops for good; the watcher notices, lets go of it
    // and opens the output again as soon as it can. The mixer's voices and
    // modules wait meanwhile and go on from where they stand.
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_watchMutex);
        while (!m_wake.wait_for(lock, WatchPeriod, [this] { return m_quit; })) {
            std::lock_guard<std::mutex> device(m_deviceMutex);
            if (m_device != 0 && SDL_GetAudioDeviceStatus(m_device) != SDL_AUDIO_STOPPED)
                continue;
            CloseDevice();
            OpenDevice();
        }
    }

    mutable std::mutex m_mixMutex;
    std::mutex m_deviceMutex;
    SDL_AudioDeviceID m_device = 0;
    int m_frequency = 0;
    bool m_wantRunning = false;
    std::string m_driver;

    std::mutex m_watchMutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_watcher;
};

} // namespace

std::unique_ptr<IAudio> CreateSdlAudio()
{
    return std::make_unique<TSdlAudio>();
}
