// Audio through OpenAL Soft: the default device, one context, one source.
//
// A tone is a precomputed sine buffer played on the source; play_tone()
// returns at once. Between tones the device is paused (ALC_SOFT_pause_device)
// so that OpenAL Soft's mixer thread sleeps and a silent program costs no CPU.
#include "screen/desktop/desktop.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

namespace screen {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kSampleRate = 44100;
constexpr double kAmplitude = 0.4;     // of full scale: loud enough, never clipping
constexpr double kFadeSeconds = 0.003; // short ramps at both ends avoid clicks
// Time after a tone's nominal end before the device is paused, so that the
// mixer has played out its last period.
constexpr auto kDrainTime = std::chrono::milliseconds(60);

struct Audio {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::map<std::pair<double, double>, ALuint> buffers; // (hz, seconds) -> buffer
    LPALCDEVICEPAUSESOFT pause_device = nullptr;
    LPALCDEVICERESUMESOFT resume_device = nullptr;

    // The pauser thread sleeps until the tone is over, then pauses the device.
    std::mutex mutex;
    std::condition_variable cv;
    std::thread pauser;
    bool paused = false;
    bool tone_due_to_end = false;
    SteadyClock::time_point pause_at;
    bool quitting = false;
};

Audio audio;

ALuint make_tone_buffer(double hz, double seconds)
{
    int count = int(std::lround(seconds * kSampleRate));
    int fade = int(kFadeSeconds * kSampleRate);
    std::vector<int16_t> samples(size_t(std::max(count, 1)));
    for (int i = 0; i < count; ++i) {
        double gain = kAmplitude;
        if (i < fade)
            gain *= double(i) / fade;
        else if (count - 1 - i < fade)
            gain *= double(count - 1 - i) / fade;
        double v = std::sin(2.0 * std::numbers::pi * hz * i / kSampleRate);
        samples[size_t(i)] = int16_t(std::lround(v * gain * 32767.0));
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * sizeof(int16_t)), kSampleRate);
    return buffer;
}

bool source_playing()
{
    ALint state = AL_STOPPED;
    alGetSourcei(audio.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void run_pauser()
{
    std::unique_lock lock(audio.mutex);
    while (!audio.quitting) {
        if (!audio.tone_due_to_end) {
            audio.cv.wait(lock);
            continue;
        }
        if (audio.cv.wait_until(lock, audio.pause_at) == std::cv_status::no_timeout)
            continue; // a new tone or the end: look again
        if (source_playing()) {
            audio.pause_at = SteadyClock::now() + kDrainTime;
            continue;
        }
        audio.pause_device(audio.device);
        audio.paused = true;
        audio.tone_due_to_end = false;
    }
}

} // namespace

int open_audio()
{
    audio.device = alcOpenDevice(nullptr);
    if (!audio.device)
        return 111;
    audio.context = alcCreateContext(audio.device, nullptr);
    if (!audio.context || !alcMakeContextCurrent(audio.context)) {
        if (audio.context)
            alcDestroyContext(audio.context);
        audio.context = nullptr;
        alcCloseDevice(audio.device);
        audio.device = nullptr;
        return 222;
    }
    alGenSources(1, &audio.source);
    // OpenAL Soft's wave writer goes on writing where it stopped after a
    // pause, over its file's header; it records the whole run instead.
    const char* name = alcGetString(audio.device, ALC_ALL_DEVICES_SPECIFIER);
    const bool wave_writer = name && std::strcmp(name, "Wave File Writer") == 0;
    if (!wave_writer && alcIsExtensionPresent(audio.device, "ALC_SOFT_pause_device")) {
        audio.pause_device = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
            alcGetProcAddress(audio.device, "alcDevicePauseSOFT"));
        audio.resume_device = reinterpret_cast<LPALCDEVICERESUMESOFT>(
            alcGetProcAddress(audio.device, "alcDeviceResumeSOFT"));
    }
    if (audio.pause_device && audio.resume_device) {
        audio.pause_device(audio.device); // silent until the first tone
        audio.paused = true;
        audio.quitting = false;
        audio.pauser = std::thread(run_pauser);
    }
    return 0;
}

void play_tone(double hz, double seconds)
{
    if (!audio.context || seconds <= 0)
        return;
    std::lock_guard lock(audio.mutex);
    auto key = std::make_pair(hz, seconds);
    auto found = audio.buffers.find(key);
    if (found == audio.buffers.end())
        found = audio.buffers.emplace(key, make_tone_buffer(hz, seconds)).first;
    if (audio.paused) {
        audio.resume_device(audio.device);
        audio.paused = false;
    }
    alSourceStop(audio.source);
    alSourcei(audio.source, AL_BUFFER, ALint(found->second));
    alSourcePlay(audio.source);
    if (audio.pause_device) {
        audio.tone_due_to_end = true;
        audio.pause_at = SteadyClock::now()
                         + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds))
                         + kDrainTime;
        audio.cv.notify_all();
    }
}

void close_audio()
{
    if (!audio.device)
        return;
    if (audio.pauser.joinable()) {
        {
            std::lock_guard lock(audio.mutex);
            audio.quitting = true;
        }
        audio.cv.notify_all();
        audio.pauser.join();
    }
    alSourceStop(audio.source);
    alSourcei(audio.source, AL_BUFFER, 0);
    alDeleteSources(1, &audio.source);
    for (auto& [key, buffer] : audio.buffers)
        alDeleteBuffers(1, &buffer);
    audio.buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(audio.context);
    alcCloseDevice(audio.device);
    audio.device = nullptr;
    audio.context = nullptr;
    audio.source = 0;
    audio.paused = false;
    audio.tone_due_to_end = false;
}

} // namespace screen
