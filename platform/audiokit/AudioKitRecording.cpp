// Recording: the capture drivers, a WAV file standing in as the recording source, and the
// recording of captured or sourced samples into a sound as output time passes.
#include <algorithm>
#include <cstring>

#include "platform/audiokit/AudioKit.h"
#include "platform/sdl/SDLLibrary.h"

namespace AudioKit
{
// Driver numbers run over two groups: those below FileDriverCount() are fed from the WAV file, the
// rest index m_CaptureNames at driver - files. With one file driver and two capture names the
// numbers are 0 to 2, and 2 means m_CaptureNames[1]. The count is written even when the system is
// not open.
int System::GetRecordNumDrivers(int* count) const
{
    if (!count)
        return kErrInvalidParam;
    *count = FileDriverCount() + static_cast<int>(m_CaptureNames.size());
    return m_Open ? kOk : kErrUninitialized;
}

int System::GetRecordDriverInfo(int driver, std::string* name, uint32_t* caps) const
{
    const int files = FileDriverCount();
    if (driver < 0 || driver >= files + static_cast<int>(m_CaptureNames.size()))
        return kErrInvalidParam;
    if (name)
        *name = (driver < files ? m_Settings.recordDriverName : m_CaptureNames[static_cast<size_t>(driver - files)])
                    .substr(0, 255);
    if (caps)
        *caps = driver < files ? kCapsPcm16 : kCapsPcm16 | kCapsPcmFloat;
    return kOk;
}

int System::SetRecordSource(const std::string& path)
{
    // AdvanceRecording reads m_Source on every mix, so the source cannot change under a running
    // file recording. A recording from a capture device does not use it and does not block the
    // change.
    if (m_Recording.active && DriverOfRecording() >= 0 && DriverOfRecording() < FileDriverCount())
        return kErrRecord;
    m_Settings.recordSource = path;
    // The file is not opened here. A bad path shows up as kErrRecord from the next RecordStart on
    // a file driver.
    m_SourceLoaded = false;
    m_Source.clear();
    return kOk;
}

// Reads the file once and keeps the mono samples until SetRecordSource drops them. A failure
// leaves m_SourceLoaded false, so the next start tries again.
bool System::LoadRecordSource()
{
    if (m_SourceLoaded)
        return true;
    WavData wav;
    if (!ReadWavFile(m_Settings.recordSource, wav) || wav.channels <= 0 || wav.rate <= 0)
        return false;
    // The microphone is mono: channels are averaged.
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
    // The division rounds down, so an incomplete last frame is dropped: 7 stereo samples give 3
    // frames.
    m_Source.assign(frames, 0.0f);
    for (size_t f = 0; f < frames; ++f)
    {
        float sum = 0.0f;
        for (int c = 0; c < wav.channels; ++c)
            sum += wav.samples[f * static_cast<size_t>(wav.channels) + static_cast<size_t>(c)];
        m_Source[f] = sum / static_cast<float>(wav.channels);
    }
    m_SourceRate = wav.rate;
    m_SourceLoaded = true;
    return true;
}

// There is one recording at a time. The checks come before the running one is ended, so a rejected
// call leaves it going, but a device that fails to open leaves none.
int System::RecordStart(int driver, Sound* sound, bool loop)
{
    if (!m_Open)
        return kErrUninitialized;
    const int files = FileDriverCount();
    if (driver < 0 || driver >= files + static_cast<int>(m_CaptureNames.size()))
        return kErrInvalidParam;
    if (!IsSound(sound) || sound->LengthFrames() == 0)
        return kErrInvalidHandle;
    if (driver < files && !LoadRecordSource())
        return kErrRecord;
    // Must come before the reset below, which overwrites the stored device id.
    CloseCapture();
    m_Recording = Recording();
    if (driver >= files)
    {
        // The device delivers mono floats at the sound's rate (SDL converts); every mix
        // takes what has arrived.
        const sdl::Functions* f = sdl::IfLoaded();
        if (f == nullptr)
            return kErrRecord;
        // The callback stays null, so SDL queues the captured samples and AdvanceCapture dequeues
        // them.
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = static_cast<int>(sound->DefaultFrequency());
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        const std::string& name = m_CaptureNames[static_cast<size_t>(driver - files)];
        const SDL_AudioDeviceID device = f->OpenAudioDevice(name.c_str(), 1, &want, &have, 0);
        if (device == 0)
            return kErrRecord;
        // SDL opens devices paused; nothing would arrive without this.
        f->PauseAudioDevice(device, 0);
        m_Recording.device = device;
    }
    m_Recording.sound = sound;
    m_Recording.driver = driver;
    m_Recording.loop = loop;
    m_Recording.active = true;
    return kOk;
}

int System::RecordStop(int driver)
{
    if (driver < 0 || driver >= FileDriverCount() + static_cast<int>(m_CaptureNames.size()))
        return kErrInvalidParam;
    m_Recording.active = false;
    CloseCapture();
    return kOk;
}

int System::IsRecording(int driver, bool* recording) const
{
    if (!recording)
        return kErrInvalidParam;
    *recording = m_Recording.active && DriverOfRecording() == driver;
    return kOk;
}

// The test is on the sound, not on the active flag. After a recording without loop has filled its
// sound, the position equals the length in frames.
int System::GetRecordPosition(int driver, uint32_t* position) const
{
    if (!position)
        return kErrInvalidParam;
    *position = m_Recording.sound && DriverOfRecording() == driver ? m_Recording.position : 0;
    return kOk;
}

// Empties the device's queue into the sound. The device's own pace moves the position here, not
// the count of output frames. AdvanceRecording has already checked the sound and the device.
void System::AdvanceCapture()
{
    Recording& r = m_Recording;
    const sdl::Functions* f = sdl::IfLoaded();
    if (f == nullptr)
        return;
    const uint32_t length = r.sound->LengthFrames();
    float block[1024];
    for (;;)
    {
        const Uint32 got = f->DequeueAudio(r.device, block, sizeof(block));
        const uint32_t values = got / sizeof(float);
        // Once a sound without loop is full, the rest of the block is discarded.
        for (uint32_t i = 0; i < values && r.active; ++i)
        {
            for (int c = 0; c < r.sound->Channels(); ++c)
                r.sound->StoreSample(r.position, c, block[i]);
            if (++r.position >= length)
            {
                if (r.loop)
                    r.position = 0;
                else
                    r.active = false;
            }
        }
        // A block that is not full means the queue has run dry.
        if (got < sizeof(block) || !r.active)
            break;
    }
    if (!r.active)
        CloseCapture();
}

void System::AdvanceRecording(uint32_t outputFrames)
{
    Recording& r = m_Recording;
    if (!r.active || !r.sound)
        return;
    if (r.device != 0)
    {
        AdvanceCapture();
        return;
    }
    const double rate = r.sound->DefaultFrequency();
    const uint32_t length = r.sound->LengthFrames();
    // Output time is turned into frames owed to the sound, and the fraction carries over to the
    // next call. At 48000 Hz output and a 16000 Hz sound, 480 output frames add 160.
    r.pending += static_cast<double>(outputFrames) * rate / static_cast<double>(m_Settings.outputRate);
    const double step = static_cast<double>(m_SourceRate) / rate;
    while (r.pending >= 1.0 && r.active)
    {
        // Past the end of the source the microphone hears silence.
        const size_t i = static_cast<size_t>(r.sourceAt);
        float v = 0.0f;
        if (i < m_Source.size())
        {
            const float frac = static_cast<float>(r.sourceAt - static_cast<double>(i));
            // The last source frame has no successor, so it is blended with itself.
            const float next = i + 1 < m_Source.size() ? m_Source[i + 1] : m_Source[i];
            // Linear interpolation: at 2.25, between 0.4 and 0.8, the value is 0.5.
            v = m_Source[i] + (next - m_Source[i]) * frac;
        }
        for (int c = 0; c < r.sound->Channels(); ++c)
            r.sound->StoreSample(r.position, c, v);
        r.sourceAt += step;
        r.pending -= 1.0;
        if (++r.position >= length)
        {
            // Only the write position wraps. sourceAt runs on, so a looping recording does not
            // start the source again.
            if (r.loop)
                r.position = 0;
            else
                r.active = false;
        }
    }
}
} // namespace AudioKit
