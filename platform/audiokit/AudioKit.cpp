#include "platform/audiokit/AudioKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>

#include "platform/audiokit/Decoders.h"
#include "platform/sdl/SDLLibrary.h"

namespace AudioKit
{
namespace
{
double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t ReadLe(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void WriteLe(std::ostream& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool Looping(uint32_t mode)
{
    return (mode & kLoopNormal) != 0 && (mode & kLoopOff) == 0;
}

// A mode change: the loop pair and the 2D/3D pair each change only when the new mode names a
// bit of that pair, so setting the loop keeps a sound positional.
uint32_t ChangedMode(uint32_t current, uint32_t mode)
{
    if (mode & (kLoopOff | kLoopNormal))
        current = (current & ~(kLoopOff | kLoopNormal)) | ((mode & kLoopNormal) ? kLoopNormal : kLoopOff);
    if (mode & (k2D | k3D))
        current = (current & ~(k2D | k3D)) | ((mode & k3D) ? k3D : k2D);
    return current;
}

struct MemoryHooks
{
    MemoryAllocFn alloc = nullptr;
    MemoryReallocFn realloc = nullptr;
    MemoryFreeFn free = nullptr;
    uint32_t mask = 0;
};
MemoryHooks g_KitMemory;

// A buffer remembers whether the callbacks allocated it, so a later change of callbacks
// frees it with the functions that made it.
struct BlockHeader
{
    MemoryFreeFn free;
    uint64_t pad;
};
static_assert(sizeof(BlockHeader) == 16, "the header keeps 16-byte alignment");

// UTF-16 with a terminating zero unit to UTF-8.
std::string Utf16ToUtf8(const char16_t* text)
{
    std::string out;
    for (size_t i = 0; text[i] != 0; ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
} // namespace

int MemoryInitialize(MemoryAllocFn alloc, MemoryReallocFn realloc, MemoryFreeFn free, uint32_t typeMask)
{
    if ((alloc == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    g_KitMemory.alloc = alloc;
    g_KitMemory.realloc = realloc;
    g_KitMemory.free = free;
    g_KitMemory.mask = alloc ? typeMask : 0;
    return kOk;
}

void* KitAllocate(size_t bytes, uint32_t type)
{
    const MemoryHooks hooks = g_KitMemory;
    const bool hooked = hooks.alloc != nullptr && (hooks.mask & type) != 0;
    if (bytes > 0xFFFFFFFFull - sizeof(BlockHeader))
        throw std::bad_alloc();
    const uint32_t total = static_cast<uint32_t>(bytes + sizeof(BlockHeader));
    void* block = hooked ? hooks.alloc(total, type) : std::malloc(total);
    if (block == nullptr)
        throw std::bad_alloc();
    BlockHeader* header = static_cast<BlockHeader*>(block);
    header->free = hooked ? hooks.free : nullptr;
    return header + 1;
}

void KitFree(void* pointer, uint32_t type)
{
    if (pointer == nullptr)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
    if (header->free != nullptr)
        header->free(header, type);
    else
        std::free(header);
}

int SpeakerModeChannels(int mode)
{
    switch (mode)
    {
    case kSpeakerMono:
        return 1;
    case kSpeakerStereo:
    case kSpeakerPrologic:
        return 2;
    case kSpeakerQuad:
        return 4;
    case kSpeakerSurround:
        return 5;
    case kSpeaker5Point1:
        return 6;
    case kSpeaker7Point1:
        return 8;
    default:
        return 0;
    }
}

// ---- ChannelGroup ----

int ChannelGroup::SetVolume(float volume)
{
    m_Volume = std::isfinite(volume) ? volume : 0.0f;
    return kOk;
}

void ChannelGroup::Detach()
{
    if (m_Parent != nullptr)
    {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = nullptr;
}

int ChannelGroup::AddGroup(ChannelGroup* child)
{
    if (child == nullptr || child == this)
        return kErrInvalidParam;
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_Parent)
        if (g == child)
            return kErrInvalidParam;
    child->Detach();
    child->m_Parent = this;
    m_Children.push_back(child);
    return kOk;
}

int ChannelGroup::SetPaused(bool paused)
{
    m_Paused = paused;
    return kOk;
}

bool ChannelGroup::PausedInTree() const
{
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_Parent)
        if (g->m_Paused)
            return true;
    return false;
}

float ChannelGroup::EffectiveVolume() const
{
    float volume = 1.0f;
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_Parent)
        volume *= g->m_Volume;
    return volume;
}

const char* ErrorText(int result)
{
    switch (result)
    {
    case kOk:
        return "No errors.";
    case kErrFileNotFound:
        return "File not found.";
    case kErrFileBad:
        return "Error loading file.";
    case kErrCannotSeek:
        return "Couldn't perform seek operation.";
    case kErrFileEof:
        return "End of file unexpectedly reached while trying to read essential data.";
    case kErrFormat:
        return "Unsupported file or audio format.";
    case kErrInvalidHandle:
        return "An invalid object handle was used.";
    case kErrInvalidParam:
        return "An invalid parameter was passed to this function.";
    case kErrNotReady:
        return "Operation could not be performed because specified sound is not ready.";
    case kErrRecord:
        return "An error occurred trying to initialize the recording device.";
    case kErrUninitialized:
        return "This command failed because System::init was not called.";
    case kErrInitialized:
        return "Cannot call this command after System::init.";
    case kErrMemory:
        return "Not enough memory or resources.";
    default:
        // The kit's codes run from 0 to 95; the ones without a text of their own still read
        // as kit errors.
        return result > 0 && result < 96 ? "The audio kit reported an error." : "Unknown error.";
    }
}

int BytesPerSample(int format)
{
    switch (format)
    {
    case kFormatPcm8:
        return 1;
    case kFormatPcm16:
        return 2;
    case kFormatPcm24:
        return 3;
    case kFormatPcm32:
    case kFormatPcmFloat:
        return 4;
    default:
        return 0;
    }
}

int16_t FloatToPcm16(float value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = static_cast<double>(value) * 32767.0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32767.0)
        return -32767;
    return static_cast<int16_t>(scaled);
}

// ---- Sound ----

namespace
{
// A user sound opened as a stream: its reader fills each block as the sound plays, and its
// position callback hears where the next block starts whenever the stream moves.
class UserStream final : public StreamDecoder
{
public:
    UserStream(Sound* sound, PcmReadFn read, PcmSetPositionFn tell, int channels, int rate, uint64_t frames)
        : m_Sound(sound), m_ReadFn(read), m_Tell(tell)
    {
        m_Channels = channels;
        m_Rate = rate;
        m_Frames = frames;
    }
    size_t Read(float* out, size_t frames) override
    {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, m_Frames - std::min(m_At, m_Frames)));
        const size_t bytes = n * static_cast<size_t>(m_Channels) * sizeof(float);
        uint8_t* to = reinterpret_cast<uint8_t*>(out);
        for (size_t at = 0; at < bytes; at += kPcmReadBlockBytes)
            m_ReadFn(m_Sound, to + at, static_cast<uint32_t>(std::min<size_t>(kPcmReadBlockBytes, bytes - at)));
        m_At += n;
        return n;
    }
    bool Seek(uint64_t frame) override
    {
        if (frame > m_Frames)
            return false;
        m_At = frame;
        if (m_Tell != nullptr)
            m_Tell(m_Sound, 0, static_cast<uint32_t>(frame), kTimeUnitPcm);
        return true;
    }

private:
    Sound* m_Sound;
    PcmReadFn m_ReadFn;
    PcmSetPositionFn m_Tell;
    uint64_t m_At = 0;
};
} // namespace

Sound::Sound(const CreateInfo& info, uint32_t mode)
    : m_Format(info.format), m_Channels(info.channels), m_Frequency(static_cast<float>(info.defaultFrequency)),
      m_Mode(mode), m_UserData(info.userData), m_Data(info.length, 0)
{
}

void Sound::SetMode(uint32_t mode)
{
    // Loop and positional bits change, each pair only when the mode names one of it; how
    // the sound was opened stays.
    m_Mode = ChangedMode(m_Mode, mode);
    if (mode & k3D)
        m_Mode &= ~k2D;
    else if (mode & k2D)
        m_Mode &= ~k3D;
}

uint32_t Sound::LengthFrames() const
{
    if (m_Stream != nullptr)
        return m_StreamFrames;
    const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(m_Format) * m_Channels);
    return frameBytes == 0 ? 0 : static_cast<uint32_t>(m_Data.size() / frameBytes);
}

uint32_t Sound::LengthMs() const
{
    if (m_Frequency <= 0.0f)
        return 0;
    return static_cast<uint32_t>(static_cast<double>(LengthFrames()) * 1000.0 / m_Frequency);
}

int Sound::Lock(uint32_t offset, uint32_t length, uint8_t** p1, uint32_t* l1, uint8_t** p2, uint32_t* l2)
{
    if (!p1 || !l1 || !p2 || !l2)
        return kErrInvalidParam;
    *p1 = *p2 = nullptr;
    *l1 = *l2 = 0;
    const uint32_t size = static_cast<uint32_t>(m_Data.size());
    // A range must lie in the sound: it may wrap past the end once, never be longer.
    if ((offset >= size && !(offset == 0 && length == 0)) || length > size)
        return kErrInvalidParam;
    *p1 = m_Data.data() + offset;
    *l1 = std::min(length, size - offset);
    if (*l1 < length)
    {
        *p2 = m_Data.data();
        *l2 = length - *l1;
    }
    return kOk;
}

bool Sound::DecodeBlockAt(uint32_t frame) const
{
    m_BlockFrames = 0;
    if (frame >= m_StreamFrames)
        return false;
    // Played in order the decoder just goes on; a loop or a seek moves it first.
    if (m_DecoderAt != frame)
    {
        if (!m_Stream->Seek(frame))
            return false;
        m_DecoderAt = frame;
    }
    m_Block.resize(static_cast<size_t>(kStreamBlockFrames) * static_cast<size_t>(m_Channels));
    const size_t got = m_Stream->Read(m_Block.data(), kStreamBlockFrames);
    m_BlockStart = frame;
    m_BlockFrames = static_cast<uint32_t>(got);
    m_DecoderAt += got;
    return got > 0;
}

void Sound::RestartStream() const
{
    m_BlockFrames = 0;
    m_DecoderAt = UINT64_MAX;
}

float Sound::SampleAt(uint32_t frame, int channel) const
{
    if (m_Stream != nullptr)
    {
        if (channel < 0 || channel >= m_Channels)
            return 0.0f;
        if ((frame < m_BlockStart || frame - m_BlockStart >= m_BlockFrames) && !DecodeBlockAt(frame))
            return 0.0f;
        return m_Block[static_cast<size_t>(frame - m_BlockStart) * static_cast<size_t>(m_Channels) +
                       static_cast<size_t>(channel)];
    }
    const int bytes = BytesPerSample(m_Format);
    const size_t at = (static_cast<size_t>(frame) * static_cast<size_t>(m_Channels) + static_cast<size_t>(channel)) *
                      static_cast<size_t>(bytes);
    if (bytes == 0 || at + static_cast<size_t>(bytes) > m_Data.size())
        return 0.0f;
    const uint8_t* p = m_Data.data() + at;
    switch (m_Format)
    {
    case kFormatPcm8:
        return static_cast<float>(static_cast<int8_t>(p[0])) / 128.0f;
    case kFormatPcm16:
        return static_cast<float>(static_cast<int16_t>(ReadLe(p, 2))) / 32768.0f;
    case kFormatPcm24:
    {
        int32_t v = static_cast<int32_t>(ReadLe(p, 3) << 8) >> 8;
        return static_cast<float>(v) / 8388608.0f;
    }
    case kFormatPcm32:
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadLe(p, 4))) / 2147483648.0);
    case kFormatPcmFloat:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0.0f;
    }
}

void Sound::StoreSample(uint32_t frame, int channel, float value)
{
    const int bytes = BytesPerSample(m_Format);
    const size_t at = (static_cast<size_t>(frame) * static_cast<size_t>(m_Channels) + static_cast<size_t>(channel)) *
                      static_cast<size_t>(bytes);
    if (bytes == 0 || at + static_cast<size_t>(bytes) > m_Data.size())
        return;
    if (std::isnan(value))
        value = 0.0f;
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    uint8_t* p = m_Data.data() + at;
    auto put = [p](uint32_t bits, int n)
    {
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    };
    switch (m_Format)
    {
    case kFormatPcm8:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 127.0)), 1);
        break;
    case kFormatPcm16:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 32767.0)), 2);
        break;
    case kFormatPcm24:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 8388607.0)), 3);
        break;
    case kFormatPcm32:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 2147483647.0)), 4);
        break;
    case kFormatPcmFloat:
    {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, 4);
        break;
    }
    default:
        break;
    }
}

// ---- System ----

System::System(const SystemSettings& settings, bool open) : m_Settings(settings), m_Open(open)
{
    if (m_Settings.outputRate <= 0)
        m_Settings.outputRate = 44100;
    if (m_Settings.outputChannels <= 0)
        m_Settings.outputChannels = 2;
    // A device made for another channel count than stereo reports the matching mode.
    if (m_Settings.driverSpeakerMode == kSpeakerStereo && m_Settings.outputChannels != 2)
        for (int mode = kSpeakerMono; mode <= kSpeaker7Point1; ++mode)
            if (SpeakerModeChannels(mode) == m_Settings.outputChannels)
                m_Settings.driverSpeakerMode = mode;
    m_SpeakerMode = m_Settings.driverSpeakerMode;
    // A system is usable as made (with its settings' output); Init re-opens it with the
    // speaker mode and output chosen since.
    m_Initialized = open;
    m_Groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup("master")));
    if (open && m_Settings.output == OutputKind::Device)
        OpenDevice();
    if (open)
        ListCaptureDevices();
}

void System::ListCaptureDevices()
{
    if (!m_Settings.captureDevices || m_CaptureAudioInit)
        return;
    const sdl::Functions* f = sdl::Load();
    if (f == nullptr || f->InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    m_CaptureAudioInit = true;
    m_CaptureNames.clear();
    const int count = f->GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
    {
        const char* name = f->GetAudioDeviceName(i, 1);
        m_CaptureNames.push_back(name != nullptr ? name : "");
    }
}

void System::CloseCapture()
{
    const sdl::Functions* f = sdl::IfLoaded();
    if (m_Recording.device != 0 && f != nullptr)
        f->CloseAudioDevice(m_Recording.device);
    m_Recording.device = 0;
}

bool System::OpenDevice()
{
    m_OutputError.clear();
    std::string error;
    const sdl::Functions* f = sdl::Load(&error);
    if (f != nullptr && f->InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        error = std::string("SDL audio: ") + f->GetError();
        f = nullptr;
    }
    if (f != nullptr)
    {
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = m_Settings.outputRate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(m_Settings.outputChannels);
        want.samples = 1024;
        // No changes allowed: SDL converts to what the device takes, so the samples stay ours.
        m_Device = f->OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_Device == 0)
        {
            error = std::string("SDL audio: ") + f->GetError();
            f->QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (m_Device != 0)
        return true;
    m_OutputError = error;
    m_Settings.output = OutputKind::Null;
    return false;
}

void System::CloseDevice()
{
    const sdl::Functions* f = sdl::IfLoaded();
    if (m_Device == 0 || f == nullptr)
        return;
    // What is queued plays out (at most its own length and a second more), then the device goes.
    const uint32_t bytesPerSecond = static_cast<uint32_t>(m_Settings.outputRate * m_Settings.outputChannels * 2);
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(1000 + 1000ull * f->GetQueuedAudioSize(m_Device) / bytesPerSecond);
    if (!m_DeviceRunning)
        f->PauseAudioDevice(m_Device, 0);
    while (f->GetQueuedAudioSize(m_Device) > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    f->CloseAudioDevice(m_Device);
    f->QuitSubSystem(SDL_INIT_AUDIO);
    m_Device = 0;
    m_DeviceRunning = false;
}

System::~System() { Close(); }

int System::Close()
{
    if (!m_Open)
        return kOk;
    m_Open = false;
    CloseCapture();
    m_Recording = Recording();
    m_Channels.clear();
    m_Sounds.clear();
    for (auto& unit : m_Units)
        unit->m_Chain = nullptr;
    m_Units.clear();
    m_Reverbs.clear();
    for (auto& group : m_Groups)
        group->m_Units.clear();
    m_Groups.resize(1);
    m_Groups[0]->m_Children.clear();
    m_Initialized = false;
    if (m_Settings.output == OutputKind::Wav && !m_Settings.outputPath.empty())
        WriteOutput();
    CloseDevice();
    if (m_CaptureAudioInit)
    {
        if (const sdl::Functions* f = sdl::IfLoaded())
            f->QuitSubSystem(SDL_INIT_AUDIO);
        m_CaptureAudioInit = false;
        m_CaptureNames.clear();
    }
    return kOk;
}

int System::SetDebugLevel(int level)
{
    m_DebugLevel = level;
    return kOk;
}

int System::GetNumDrivers(int* count) const
{
    if (!count)
        return kErrInvalidParam;
    *count = std::max(0, m_Settings.outputDrivers);
    return kOk;
}

int System::GetDriver(int* driver) const
{
    if (!driver)
        return kErrInvalidParam;
    *driver = 0;
    return kOk;
}

int System::SetDriver(int driver)
{
    return driver >= 0 && driver < std::max(1, m_Settings.outputDrivers) ? kOk : kErrInvalidParam;
}

int System::GetDriverCaps(int driver, uint32_t* caps, int* controlPanelSpeakerMode) const
{
    if (driver < 0 || (m_Settings.outputDrivers > 0 && driver >= m_Settings.outputDrivers))
        return kErrInvalidParam;
    if (caps)
        *caps = m_Settings.driverCaps;
    if (controlPanelSpeakerMode)
        *controlPanelSpeakerMode = m_Settings.driverSpeakerMode;
    return kOk;
}

int System::SetOutput(int outputType)
{
    if (m_Initialized && m_Open)
        return kErrInitialized;
    if (outputType == kOutputNoSound)
        m_Settings.output = OutputKind::Null;
    else if (outputType != kOutputAuto)
        return kErrInvalidParam;
    return kOk;
}

int System::SetSpeakerMode(int mode)
{
    if (m_Initialized && m_Open)
        return kErrInitialized;
    if (SpeakerModeChannels(mode) == 0)
        return kErrInvalidParam;
    m_SpeakerMode = mode;
    return kOk;
}

int System::GetSpeakerMode(int* mode) const
{
    if (!mode)
        return kErrInvalidParam;
    *mode = m_SpeakerMode;
    return kOk;
}

int System::SetDSPBufferSize(uint32_t length, int buffers)
{
    if (m_Initialized && m_Open)
        return kErrInitialized;
    if (length == 0 || length > 65536 || buffers < 2 || buffers > 16)
        return kErrInvalidParam;
    m_DspBufferLength = length;
    m_DspBuffers = buffers;
    return kOk;
}

int System::GetDSPBufferSize(uint32_t* length, int* buffers) const
{
    if (length)
        *length = m_DspBufferLength;
    if (buffers)
        *buffers = m_DspBuffers;
    return kOk;
}

int System::Init(int maxChannels, uint32_t flags, const void* /*extraDriverData*/)
{
    if (m_Initialized && m_Open)
        return kErrInitialized;
    if (maxChannels <= 0)
        return kErrInvalidParam;
    m_Settings.outputChannels = SpeakerModeChannels(m_SpeakerMode);
    m_InitFlags = flags;
    m_Open = true;
    m_Initialized = true;
    m_Mixed = 0;
    m_Captured.clear();
    m_LastUpdate = -1.0;
    if (m_Settings.output == OutputKind::Device)
        OpenDevice();
    ListCaptureDevices();
    return kOk;
}

int System::SetStreamBufferSize(uint32_t size, int /*unit*/)
{
    if (size == 0)
        return kErrInvalidParam;
    m_StreamBufferSize = size;
    return kOk;
}

int System::SetCallback(DeviceCallback callback)
{
    m_DeviceCallback = callback;
    return kOk;
}

int System::Set3DRolloffCallback(RolloffCallback callback)
{
    m_RolloffCallback = callback;
    return kOk;
}

int System::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (!(distanceFactor > 0.0f) || dopplerScale < 0.0f || rolloffScale < 0.0f)
        return kErrInvalidParam;
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return kOk;
}

int System::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    if (dopplerScale)
        *dopplerScale = m_DopplerScale;
    if (distanceFactor)
        *distanceFactor = m_DistanceFactor;
    if (rolloffScale)
        *rolloffScale = m_RolloffScale;
    return kOk;
}

int System::Set3DListenerAttributes(int listener, const float position[3], const float velocity[3],
                                    const float forward[3], const float up[3])
{
    if (listener != 0)
        return kErrInvalidParam;
    if (position)
        std::copy(position, position + 3, m_ListenerPosition);
    if (velocity)
        std::copy(velocity, velocity + 3, m_ListenerVelocity);
    if (forward)
        std::copy(forward, forward + 3, m_ListenerForward);
    if (up)
        std::copy(up, up + 3, m_ListenerUp);
    return kOk;
}

int System::GetSoftwareFormat(int* rate, int* outputChannels, int* maxInputChannels) const
{
    if (rate)
        *rate = m_Settings.outputRate;
    if (outputChannels)
        *outputChannels = m_Settings.outputChannels;
    // Units and readers are handed blocks of the output's channels: sounds with more are
    // mixed down before any unit runs.
    if (maxInputChannels)
        *maxInputChannels = m_Settings.outputChannels;
    return kOk;
}

int System::GetDSPClock(uint32_t* high, uint32_t* low) const
{
    if (!high || !low)
        return kErrInvalidParam;
    *high = static_cast<uint32_t>(m_Mixed >> 32);
    *low = static_cast<uint32_t>(m_Mixed & 0xFFFFFFFFu);
    return kOk;
}

int System::GetMasterChannelGroup(ChannelGroup** group)
{
    if (!group)
        return kErrInvalidParam;
    *group = m_Groups[0].get();
    return kOk;
}

int System::CreateChannelGroup(const char* name, ChannelGroup** group)
{
    if (!group)
        return kErrInvalidParam;
    *group = nullptr;
    if (!m_Open)
        return kErrUninitialized;
    m_Groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup(name ? name : "")));
    ChannelGroup* made = m_Groups.back().get();
    m_Groups[0]->AddGroup(made);
    *group = made;
    return kOk;
}

int System::ReleaseChannelGroup(ChannelGroup* group)
{
    auto it = std::find_if(m_Groups.begin() + 1, m_Groups.end(), [group](const auto& g) { return g.get() == group; });
    if (it == m_Groups.end())
        return kErrInvalidHandle;
    ChannelGroup* master = m_Groups[0].get();
    for (ChannelGroup* child : std::vector<ChannelGroup*>(group->m_Children))
        master->AddGroup(child);
    for (auto& c : m_Channels)
        if (c.second.group == group)
            c.second.group = master;
    for (DSP* unit : group->m_Units)
        unit->m_Chain = nullptr;
    group->m_Units.clear();
    group->Detach();
    m_Groups.erase(it);
    return kOk;
}

int System::SetChannelGroup(ChannelHandle channel, ChannelGroup* group)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (std::none_of(m_Groups.begin(), m_Groups.end(), [group](const auto& g) { return g.get() == group; }))
        return kErrInvalidParam;
    c->group = group;
    return kOk;
}

int System::GetChannelGroup(ChannelHandle channel, ChannelGroup** group) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (group)
        *group = c->group;
    return kOk;
}

void System::WriteOutput()
{
    WavData data;
    data.rate = m_Settings.outputRate;
    data.channels = m_Settings.outputChannels;
    data.samples = m_Captured;
    WriteWavFile(m_Settings.outputPath, data);
}

int System::CreateSound(const char* nameOrData, uint32_t mode, const CreateInfo* info, Sound** sound)
{
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!m_Open)
        return kErrUninitialized;
    if (!(mode & kOpenUser))
        return (mode & kCreateStream) ? CreateStreamedSound(nameOrData, mode, info ? *info : CreateInfo(), sound)
                                      : CreateDecodedSound(nameOrData, mode, info ? *info : CreateInfo(), sound);
    if (!info)
        return kErrInvalidParam;
    if (info->channels <= 0 || info->defaultFrequency <= 0 || BytesPerSample(info->format) == 0)
        return kErrInvalidParam;
    if ((mode & kCreateStream) && info->pcmReadCallback != nullptr && info->format == kFormatPcmFloat)
    {
        // The reader is asked for each block as the sound plays; only that block is kept.
        CreateInfo empty = *info;
        empty.length = 0;
        std::unique_ptr<Sound> streamed(new Sound(empty, mode));
        const uint64_t frames = info->length / (static_cast<uint64_t>(info->channels) * sizeof(float));
        streamed->m_StreamFrames = static_cast<uint32_t>(frames);
        streamed->m_Stream = std::make_unique<UserStream>(streamed.get(), info->pcmReadCallback,
                                                          info->pcmSetPositionCallback, info->channels,
                                                          info->defaultFrequency, frames);
        m_Sounds.push_back(std::move(streamed));
        *sound = m_Sounds.back().get();
        return kOk;
    }
    m_Sounds.push_back(std::unique_ptr<Sound>(new Sound(*info, mode)));
    Sound* made = m_Sounds.back().get();
    made->m_SetPosition = info->pcmSetPositionCallback;
    if (info->pcmReadCallback != nullptr)
    {
        // Not a stream: the reader fills the whole sound now, a block at a time.
        uint8_t* data = made->m_Data.data();
        const uint32_t length = made->LengthBytes();
        for (uint32_t at = 0; at < length; at += kPcmReadBlockBytes)
            info->pcmReadCallback(made, data + at, std::min(kPcmReadBlockBytes, length - at));
    }
    *sound = made;
    return kOk;
}

bool System::IsSound(const Sound* sound) const
{
    return std::any_of(m_Sounds.begin(), m_Sounds.end(), [sound](const auto& s) { return s.get() == sound; });
}

int System::ReleaseSound(Sound* sound)
{
    auto it = std::find_if(m_Sounds.begin(), m_Sounds.end(), [sound](const auto& s) { return s.get() == sound; });
    if (it == m_Sounds.end())
        return kErrInvalidHandle;
    for (auto c = m_Channels.begin(); c != m_Channels.end();)
        c = c->second.sound == sound ? m_Channels.erase(c) : std::next(c);
    if (m_Recording.sound == sound)
        m_Recording = Recording();
    m_Sounds.erase(it);
    return kOk;
}

int System::ReadSoundBytes(const char* name, uint32_t mode, const CreateInfo& info, std::vector<uint8_t>& bytes)
{
    if (mode & (kOpenMemory | kOpenMemoryInPlace))
    {
        if (name == nullptr || info.length == 0)
            return kErrInvalidParam;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(name);
        bytes.assign(data, data + info.length);
        return kOk;
    }
    if (info.fileOpen != nullptr && info.fileRead != nullptr)
    {
        // The creator's file functions (a download): everything that can be read now.
        uint32_t fileSize = 0;
        void* handle = nullptr;
        void* user = nullptr;
        int r = info.fileOpen(name, &fileSize, &handle, &user);
        if (r != kOk)
            return r;
        const uint32_t chunk = info.decodeBufferSize > 0 ? static_cast<uint32_t>(info.decodeBufferSize) : 16384u;
        std::vector<uint8_t> block(chunk);
        for (;;)
        {
            uint32_t got = 0;
            r = info.fileRead(handle, block.data(), chunk, &got, user);
            got = std::min(got, chunk);
            if (bytes.size() + got > kMaxDecodedSamples)
            {
                r = kErrMemory;
                break;
            }
            bytes.insert(bytes.end(), block.begin(), block.begin() + got);
            if (r != kOk || got == 0)
                break;
        }
        if (info.fileClose != nullptr)
            info.fileClose(handle, user);
        if (r == kErrFileEof || (r == kErrNotReady && !bytes.empty()))
            r = kOk;
        return r;
    }
    if (name == nullptr)
        return kErrInvalidParam;
    const std::string path = (mode & kUnicodeName) ? Utf16ToUtf8(reinterpret_cast<const char16_t*>(name)) : name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kErrFileNotFound;
    in.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(in.tellg());
    if (info.fileOffset > size)
        return kErrFileBad;
    uint64_t length = size - info.fileOffset;
    if (info.length != 0)
    {
        if (info.length > length)
            return kErrFileEof;
        length = info.length;
    }
    if (length > kMaxDecodedSamples)
        return kErrMemory;
    bytes.resize(static_cast<size_t>(length));
    in.seekg(static_cast<std::streamoff>(info.fileOffset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    return in ? kOk : kErrFileBad;
}

int System::CreateDecodedSound(const char* nameOrData, uint32_t mode, const CreateInfo& info, Sound** sound)
{
    std::vector<uint8_t> bytes;
    int r = ReadSoundBytes(nameOrData, mode, info, bytes);
    if (r != kOk)
        return r;
    int type = info.suggestedSoundType;
    if (mode & kOpenRaw)
        type = kTypeRaw;
    DecodedAudio decoded;
    std::string why;
    if (!DecodeSound(bytes.data(), bytes.size(), type, decoded, &why, info.format, info.channels,
                     info.defaultFrequency))
    {
        m_LastFormatError = why;
        return kErrFormat;
    }
    if (decoded.channels <= 0 || decoded.rate <= 0)
        return kErrFormat;
    CreateInfo made;
    made.channels = decoded.channels;
    made.defaultFrequency = decoded.rate;
    made.format = kFormatPcmFloat;
    made.length = 0;
    made.userData = info.userData;
    std::unique_ptr<Sound> s(new Sound(made, mode));
    s->m_Type = decoded.type;
    s->m_Data.resize(decoded.samples.size() * sizeof(float));
    if (!decoded.samples.empty())
        std::memcpy(s->m_Data.data(), decoded.samples.data(), s->m_Data.size());
    m_Sounds.push_back(std::move(s));
    *sound = m_Sounds.back().get();
    return kOk;
}

int System::CreateStreamedSound(const char* nameOrData, uint32_t mode, const CreateInfo& info, Sound** sound)
{
    std::unique_ptr<ByteSource> source;
    if ((mode & (kOpenMemory | kOpenMemoryInPlace)) || (info.fileOpen != nullptr && info.fileRead != nullptr))
    {
        // Bytes in memory and downloads keep their encoded bytes; only the samples stream.
        std::vector<uint8_t> bytes;
        const int r = ReadSoundBytes(nameOrData, mode, info, bytes);
        if (r != kOk)
            return r;
        source = MakeMemorySource(bytes.data(), bytes.size());
    }
    else
    {
        if (nameOrData == nullptr)
            return kErrInvalidParam;
        const std::string path = (mode & kUnicodeName) ? Utf16ToUtf8(reinterpret_cast<const char16_t*>(nameOrData))
                                                       : std::string(nameOrData);
        bool missing = false;
        source = MakeFileSource(path, info.fileOffset, info.length, &missing);
        if (source == nullptr)
            return missing ? kErrFileNotFound : kErrFileEof;
    }
    int type = info.suggestedSoundType;
    if (mode & kOpenRaw)
        type = kTypeRaw;
    std::string why;
    std::unique_ptr<StreamDecoder> decoder =
        OpenStreamDecoder(std::move(source), type, &why, info.format, info.channels, info.defaultFrequency);
    if (decoder == nullptr || decoder->Channels() <= 0 || decoder->Rate() <= 0)
    {
        m_LastFormatError = why;
        return kErrFormat;
    }
    CreateInfo made;
    made.channels = decoder->Channels();
    made.defaultFrequency = decoder->Rate();
    made.format = kFormatPcmFloat;
    made.length = 0;
    made.userData = info.userData;
    std::unique_ptr<Sound> s(new Sound(made, mode));
    s->m_Type = decoder->Type();
    s->m_StreamFrames = static_cast<uint32_t>(std::min<uint64_t>(decoder->LengthFrames(), UINT32_MAX));
    s->m_Stream = std::move(decoder);
    m_Sounds.push_back(std::move(s));
    *sound = m_Sounds.back().get();
    return kOk;
}

System::Channel* System::Find(ChannelHandle channel)
{
    auto it = m_Channels.find(channel);
    return it == m_Channels.end() ? nullptr : &it->second;
}

const System::Channel* System::Find(ChannelHandle channel) const
{
    auto it = m_Channels.find(channel);
    return it == m_Channels.end() ? nullptr : &it->second;
}

int System::PlaySound(Sound* sound, bool paused, ChannelHandle* channel)
{
    if (!channel)
        return kErrInvalidParam;
    *channel = 0;
    if (!m_Open)
        return kErrUninitialized;
    if (!IsSound(sound))
        return kErrInvalidHandle;
    Channel c;
    c.sound = sound;
    c.paused = paused;
    c.mode = sound->Mode();
    c.startClock = m_Mixed;
    c.group = m_Groups[0].get();
    c.wave.assign(static_cast<size_t>(kWaveFrames) * static_cast<size_t>(std::max(1, m_Settings.outputChannels)), 0.0f);
    const ChannelHandle handle = m_NextChannel++;
    if (m_NextChannel == 0)
        m_NextChannel = 1;
    m_Channels[handle] = c;
    *channel = handle;
    if (sound->IsStreamed())
        sound->RestartStream();
    else if (sound->m_SetPosition != nullptr)
        sound->m_SetPosition(sound, 0, 0, kTimeUnitPcm);
    return kOk;
}

int System::PlayDSP(DSP* unit, bool paused, ChannelHandle* channel)
{
    if (!channel)
        return kErrInvalidParam;
    *channel = 0;
    if (!m_Open)
        return kErrUninitialized;
    if (std::none_of(m_Units.begin(), m_Units.end(), [unit](const auto& u) { return u.get() == unit; }))
        return kErrInvalidHandle;
    if (unit->Chain() != nullptr)
        return kErrInvalidParam;
    Channel c;
    c.generator = unit;
    c.paused = paused;
    c.startClock = m_Mixed;
    c.group = m_Groups[0].get();
    c.wave.assign(static_cast<size_t>(kWaveFrames) * static_cast<size_t>(std::max(1, m_Settings.outputChannels)), 0.0f);
    const ChannelHandle handle = m_NextChannel++;
    if (m_NextChannel == 0)
        m_NextChannel = 1;
    m_Channels[handle] = c;
    *channel = handle;
    return kOk;
}

int System::Stop(ChannelHandle channel)
{
    return m_Channels.erase(channel) ? kOk : kErrInvalidHandle;
}

int System::SetPaused(ChannelHandle channel, bool paused)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->paused = paused;
    return kOk;
}

int System::GetPaused(ChannelHandle channel, bool* paused) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (paused)
        *paused = c->paused;
    return kOk;
}

int System::IsPlaying(ChannelHandle channel, bool* playing) const
{
    const Channel* c = Find(channel);
    if (playing)
        *playing = c != nullptr;
    return c ? kOk : kErrInvalidHandle;
}

int System::SetMode(ChannelHandle channel, uint32_t mode)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->mode = ChangedMode(c->mode, mode);
    return kOk;
}

int System::SetVolume(ChannelHandle channel, float volume)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->volume = std::isfinite(volume) ? volume : 0.0f;
    return kOk;
}

int System::SetPitch(ChannelHandle channel, float pitch)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!std::isfinite(pitch))
        return kErrInvalidParam;
    c->pitch = pitch;
    return kOk;
}

int System::SetPosition(ChannelHandle channel, uint32_t frames)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (c->sound == nullptr)
        return kOk; // a generated channel has no position to move to
    c->position = std::min<double>(frames, c->sound->LengthFrames());
    if (c->sound->IsStreamed())
        c->sound->RestartStream();
    else if (c->sound->m_SetPosition != nullptr)
        c->sound->m_SetPosition(c->sound, 0, static_cast<uint32_t>(c->position), kTimeUnitPcm);
    return kOk;
}

int System::GetPosition(ChannelHandle channel, uint32_t* frames) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (frames)
        *frames = static_cast<uint32_t>(c->position);
    return kOk;
}

int System::SetStartDelay(ChannelHandle channel, uint64_t outputFrames)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->startClock = m_Mixed + outputFrames;
    return kOk;
}

int System::SetDelay(ChannelHandle channel, int type, uint32_t high, uint32_t low)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    const uint64_t clock = (static_cast<uint64_t>(high) << 32) | low;
    if (type == kDelayDspClockStart)
        c->startClock = clock;
    else if (type == kDelayDspClockEnd)
        c->endClock = clock;
    else
        return kErrInvalidParam;
    return kOk;
}

int System::GetDelay(ChannelHandle channel, int type, uint32_t* high, uint32_t* low) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if ((type != kDelayDspClockStart && type != kDelayDspClockEnd) || !high || !low)
        return kErrInvalidParam;
    const uint64_t clock = type == kDelayDspClockStart ? c->startClock : c->endClock;
    *high = static_cast<uint32_t>(clock >> 32);
    *low = static_cast<uint32_t>(clock & 0xFFFFFFFFu);
    return kOk;
}

namespace
{
bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
} // namespace

int System::SetPan(ChannelHandle channel, float pan)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!std::isfinite(pan))
        return kErrInvalidParam;
    c->pan = std::clamp(pan, -1.0f, 1.0f);
    return kOk;
}

int System::SetMute(ChannelHandle channel, bool mute)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->mute = mute;
    return kOk;
}

int System::SetPriority(ChannelHandle channel, int priority)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    c->priority = priority;
    return kOk;
}

int System::Set3DAttributes(ChannelHandle channel, const float position[3], const float velocity[3])
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if ((position && !AllFinite(position, 3)) || (velocity && !AllFinite(velocity, 3)))
        return kErrInvalidParam;
    if (position)
    {
        std::copy(position, position + 3, c->position3D);
        c->has3D = true;
    }
    if (velocity)
        std::copy(velocity, velocity + 3, c->velocity3D);
    return kOk;
}

int System::Get3DAttributes(ChannelHandle channel, float position[3], float velocity[3]) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (position)
        std::copy(c->position3D, c->position3D + 3, position);
    if (velocity)
        std::copy(c->velocity3D, c->velocity3D + 3, velocity);
    return kOk;
}

int System::Set3DMinMaxDistance(ChannelHandle channel, float minDistance, float maxDistance)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    c->minDistance = minDistance;
    c->maxDistance = maxDistance;
    return kOk;
}

int System::Set3DPanLevel(ChannelHandle channel, float level)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!(level >= 0.0f && level <= 1.0f))
        return kErrInvalidParam;
    c->panLevel = level;
    return kOk;
}

int System::Set3DSpread(ChannelHandle channel, float angle)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!(angle >= 0.0f && angle <= 360.0f))
        return kErrInvalidParam;
    c->spread = angle;
    return kOk;
}

int System::Set3DDopplerLevel(ChannelHandle channel, float level)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!(level >= 0.0f && level <= 5.0f))
        return kErrInvalidParam;
    c->dopplerLevel = level;
    return kOk;
}

int System::Set3DConeSettings(ChannelHandle channel, float insideAngle, float outsideAngle, float outsideVolume)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!std::isfinite(insideAngle) || !std::isfinite(outsideAngle) || !(outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return kErrInvalidParam;
    c->cone[0] = insideAngle;
    c->cone[1] = outsideAngle;
    c->cone[2] = outsideVolume;
    return kOk;
}

int System::Set3DConeOrientation(ChannelHandle channel, const float orientation[3])
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!orientation || !AllFinite(orientation, 3))
        return kErrInvalidParam;
    std::copy(orientation, orientation + 3, c->coneOrientation);
    return kOk;
}

int System::SetReverbRoom(ChannelHandle channel, int room)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->reverbRoom = room;
    return kOk;
}

System::ChannelMix System::MixOf(ChannelHandle handle, const Channel& c)
{
    ChannelMix mix;
    mix.gain = c.mute ? 0.0f : c.volume * (c.group ? c.group->EffectiveVolume() : 1.0f);
    float pan = c.pan;
    if ((c.mode & k3D) && c.has3D)
    {
        float rel[3] = {c.position3D[0] - m_ListenerPosition[0], c.position3D[1] - m_ListenerPosition[1],
                        c.position3D[2] - m_ListenerPosition[2]};
        const float distance = std::sqrt(Dot3(rel, rel));
        float attenuation = 1.0f;
        if (m_RolloffCallback)
            attenuation = m_RolloffCallback(handle, distance);
        else if (distance > c.minDistance)
            attenuation = c.minDistance / distance;
        attenuation = std::isfinite(attenuation) ? std::clamp(attenuation, 0.0f, 1.0f) : 0.0f;
        float direction = 0.0f;
        float dopplerPitch = 1.0f;
        if (distance > 0.000001f)
        {
            for (float& v : rel)
                v /= distance;
            // Right of the listener in a left-handed frame: up x forward.
            const float* u = m_ListenerUp;
            const float* f = m_ListenerForward;
            float right[3] = {u[1] * f[2] - u[2] * f[1], u[2] * f[0] - u[0] * f[2], u[0] * f[1] - u[1] * f[0]};
            const float length = std::sqrt(Dot3(right, right));
            if (length > 0.000001f)
                direction = Dot3(rel, right) / length;
            // Closing speed raises the pitch: (c + listener towards source) / (c - source towards listener).
            const float sound = 340.0f * m_DistanceFactor;
            const float listenerTowards = Dot3(m_ListenerVelocity, rel);
            const float sourceTowards = -Dot3(c.velocity3D, rel);
            const float denominator = std::max(sound - sourceTowards, sound * 0.1f);
            const float raw = (sound + listenerTowards) / denominator;
            dopplerPitch = std::clamp(1.0f + (raw - 1.0f) * m_DopplerScale * c.dopplerLevel, 0.1f, 10.0f);
        }
        // A wide spread narrows the image towards the middle.
        direction *= 1.0f - c.spread / 360.0f;
        pan = c.pan * (1.0f - c.panLevel) + direction * c.panLevel;
        mix.gain *= 1.0f - c.panLevel + attenuation * c.panLevel;
        mix.pitch = dopplerPitch;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    mix.left = std::min(1.0f, 1.0f - pan);
    mix.right = std::min(1.0f, 1.0f + pan);
    return mix;
}

bool System::ComputeChannelMix(ChannelHandle channel, ChannelMix* out)
{
    const Channel* c = Find(channel);
    if (!c || !out)
        return false;
    *out = MixOf(channel, *c);
    return true;
}

int System::SetUserData(ChannelHandle channel, void* data)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->userData = data;
    return kOk;
}

int System::GetUserData(ChannelHandle channel, void** data) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (data)
        *data = c->userData;
    return kOk;
}

int System::GetSound(ChannelHandle channel, Sound** sound) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (sound)
        *sound = c->sound;
    return kOk;
}

int System::PlayingChannelCount() const
{
    return static_cast<int>(std::count_if(m_Channels.begin(), m_Channels.end(),
                                          [](const auto& c) { return !c.second.paused; }));
}

// ---- Recording ----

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
    if (m_Recording.active && DriverOfRecording() >= 0 && DriverOfRecording() < FileDriverCount())
        return kErrRecord;
    m_Settings.recordSource = path;
    m_SourceLoaded = false;
    m_Source.clear();
    return kOk;
}

bool System::LoadRecordSource()
{
    if (m_SourceLoaded)
        return true;
    WavData wav;
    if (!ReadWavFile(m_Settings.recordSource, wav) || wav.channels <= 0 || wav.rate <= 0)
        return false;
    // The microphone is mono: channels are averaged.
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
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
    CloseCapture();
    m_Recording = Recording();
    if (driver >= files)
    {
        // The device delivers mono floats at the sound's rate (SDL converts); every mix
        // takes what has arrived.
        const sdl::Functions* f = sdl::IfLoaded();
        if (f == nullptr)
            return kErrRecord;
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

int System::GetRecordPosition(int driver, uint32_t* position) const
{
    if (!position)
        return kErrInvalidParam;
    *position = m_Recording.sound && DriverOfRecording() == driver ? m_Recording.position : 0;
    return kOk;
}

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
            const float next = i + 1 < m_Source.size() ? m_Source[i + 1] : m_Source[i];
            v = m_Source[i] + (next - m_Source[i]) * frac;
        }
        for (int c = 0; c < r.sound->Channels(); ++c)
            r.sound->StoreSample(r.position, c, v);
        r.sourceAt += step;
        r.pending -= 1.0;
        if (++r.position >= length)
        {
            if (r.loop)
                r.position = 0;
            else
                r.active = false;
        }
    }
}

// ---- Mixing ----

void System::MixGroup(ChannelGroup* group, std::map<ChannelGroup*, std::vector<float>>& buffers,
                      std::vector<float>& out, uint32_t frames)
{
    const size_t count = out.size();
    std::vector<float>& block = buffers[group];
    if (block.empty())
        block.assign(count, 0.0f);
    for (ChannelGroup* child : group->m_Children)
        MixGroup(child, buffers, block, frames);
    for (DSP* unit : std::vector<DSP*>(group->m_Units))
        unit->Process(block.data(), frames, m_Settings.outputChannels, m_Settings.outputRate);
    for (size_t i = 0; i < count; ++i)
        out[i] += block[i];
}

bool System::MixGenerated(ChannelHandle handle, Channel& c, float* block, float* send, uint32_t frames)
{
    const size_t outChannels = static_cast<size_t>(m_Settings.outputChannels);
    // Frames before the start hear nothing; the unit runs only over the frames it plays.
    uint32_t first = 0;
    while (first < frames && m_Mixed + first < c.startClock)
    {
        std::fill_n(c.wave.begin() + static_cast<std::ptrdiff_t>(c.waveAt), outChannels, 0.0f);
        c.waveAt = (c.waveAt + outChannels) % c.wave.size();
        ++first;
    }
    uint32_t last = frames;
    bool ended = false;
    if (c.endClock < m_Mixed + frames)
    {
        last = static_cast<uint32_t>(std::max<uint64_t>(c.endClock, m_Mixed + first) - m_Mixed);
        ended = true;
    }
    if (last <= first)
        return ended;
    const uint32_t count = last - first;
    std::vector<float> made(static_cast<size_t>(count) * outChannels, 0.0f);
    c.generator->Process(made.data(), count, m_Settings.outputChannels, m_Settings.outputRate);
    const ChannelMix mix = MixOf(handle, c);
    const bool sends = send != nullptr && (c.mode & k3D) && c.has3D && c.reverbRoom > -10000;
    for (uint32_t f = 0; f < count; ++f)
    {
        const size_t at = static_cast<size_t>(first + f) * outChannels;
        float* w = c.wave.data() + c.waveAt;
        for (size_t oc = 0; oc < outChannels; ++oc)
        {
            const float v = made[static_cast<size_t>(f) * outChannels + oc] * mix.gain;
            w[oc] = v * (oc == 0 ? mix.left : (oc == 1 ? mix.right : 1.0f));
            block[at + oc] += w[oc];
            if (sends)
                send[at + oc] += v;
        }
        c.waveAt = (c.waveAt + outChannels) % c.wave.size();
    }
    c.position += count;
    return ended;
}

void System::Mix(uint32_t frames)
{
    if (!m_Open || frames == 0)
        return;
    const int outChannels = m_Settings.outputChannels;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(outChannels);
    std::vector<float> out(count, 0.0f);
    // Channels mix into their group's block; the blocks run their unit chains and add up the
    // tree to the master.
    std::map<ChannelGroup*, std::vector<float>> buffers;
    // What the 3D channels send to the reverb regions.
    std::vector<float> send;
    if (!m_Reverbs.empty())
        send.assign(count, 0.0f);
    for (auto it = m_Channels.begin(); it != m_Channels.end();)
    {
        Channel& c = it->second;
        bool ended = false;
        std::vector<float>& block = buffers[c.group != nullptr ? c.group : m_Groups[0].get()];
        if (block.empty())
            block.assign(count, 0.0f);
        if (!c.paused && !(c.group != nullptr && c.group->PausedInTree()))
        {
            if (c.generator != nullptr)
                ended = MixGenerated(it->first, c, block.data(), send.empty() ? nullptr : send.data(), frames);
            else
            {
                const uint32_t length = c.sound->LengthFrames();
                // Gain, balance and Doppler pitch hold for the block.
                const ChannelMix mix = MixOf(it->first, c);
                const double step = static_cast<double>(c.sound->DefaultFrequency()) * c.pitch * mix.pitch /
                                    static_cast<double>(m_Settings.outputRate);
                const int soundChannels = c.sound->Channels();
                const float volume = mix.gain;
                for (uint32_t f = 0; f < frames && !ended; ++f)
                {
                    if (m_Mixed + f < c.startClock)
                    {
                        std::fill(c.wave.begin() + static_cast<std::ptrdiff_t>(c.waveAt),
                                  c.wave.begin() + static_cast<std::ptrdiff_t>(c.waveAt + static_cast<size_t>(outChannels)),
                                  0.0f);
                        c.waveAt = (c.waveAt + static_cast<size_t>(outChannels)) % c.wave.size();
                        continue;
                    }
                    if (m_Mixed + f >= c.endClock)
                    {
                        ended = true;
                        break;
                    }
                    if (length == 0 || c.position >= length)
                    {
                        if (length > 0 && Looping(c.mode))
                            c.position = std::fmod(c.position, static_cast<double>(length));
                        else
                        {
                            ended = true;
                            break;
                        }
                    }
                    const uint32_t frame = static_cast<uint32_t>(c.position);
                    float* o = block.data() + static_cast<size_t>(f) * static_cast<size_t>(outChannels);
                    const bool sends = !send.empty() && (c.mode & k3D) && c.has3D && c.reverbRoom > -10000;
                    float* r = sends ? send.data() + static_cast<size_t>(f) * static_cast<size_t>(outChannels) : nullptr;
                    float* w = c.wave.data() + c.waveAt;
                    std::fill(w, w + outChannels, 0.0f);
                    if (outChannels == 1)
                    {
                        // A mono output hears the average of the sound's channels.
                        float sum = 0.0f;
                        for (int sc = 0; sc < soundChannels; ++sc)
                            sum += c.sound->SampleAt(frame, sc);
                        w[0] = sum / static_cast<float>(soundChannels) * volume;
                        if (r)
                            r[0] += w[0];
                    }
                    else if (soundChannels == 1)
                    {
                        // Mono sounds play on the front pair, balanced by the pan.
                        const float v = c.sound->SampleAt(frame, 0) * volume;
                        w[0] = v * mix.left;
                        w[1] = v * mix.right;
                        if (r)
                        {
                            r[0] += v;
                            r[1] += v;
                        }
                    }
                    else
                    {
                        for (int sc = 0; sc < std::min(soundChannels, outChannels); ++sc)
                        {
                            const float v = c.sound->SampleAt(frame, sc) * volume;
                            w[sc] = v * (sc == 0 ? mix.left : (sc == 1 ? mix.right : 1.0f));
                            // Each channel of a multi-channel sound sends on its own side.
                            if (r)
                                r[sc] += v;
                        }
                    }
                    for (int oc = 0; oc < outChannels; ++oc)
                        o[oc] += w[oc];
                    c.waveAt = (c.waveAt + static_cast<size_t>(outChannels)) % c.wave.size();
                    c.position += step;
                }
                if (!ended && length > 0 && c.position >= length && !Looping(c.mode))
                    ended = true;
            }
        }
        it = ended ? m_Channels.erase(it) : std::next(it);
    }
    MixGroup(m_Groups[0].get(), buffers, out, frames);
    if (!send.empty())
        MixReverbs(send, out, frames);
    AdvanceRecording(frames);
    m_Mixed += frames;
    if (m_Settings.output == OutputKind::Memory || m_Settings.output == OutputKind::Wav)
        m_Captured.insert(m_Captured.end(), out.begin(), out.end());
    else if (m_Device != 0)
    {
        if (const sdl::Functions* f = sdl::IfLoaded())
        {
            std::vector<int16_t> pcm(out.size());
            for (size_t i = 0; i < out.size(); ++i)
                pcm[i] = FloatToPcm16(out[i]);
            f->QueueAudio(m_Device, pcm.data(), static_cast<Uint32>(pcm.size() * 2));
            if (!m_DeviceRunning)
            {
                f->PauseAudioDevice(m_Device, 0);
                m_DeviceRunning = true;
            }
        }
    }
}

void System::Update()
{
    const double now = SteadySeconds();
    if (m_LastUpdate < 0.0)
    {
        m_LastUpdate = now;
        return;
    }
    const double elapsed = std::min(now - m_LastUpdate, 0.25);
    const uint32_t frames = static_cast<uint32_t>(elapsed * m_Settings.outputRate);
    if (frames == 0)
        return;
    m_LastUpdate += static_cast<double>(frames) / m_Settings.outputRate;
    if (now - m_LastUpdate > 0.25)
        m_LastUpdate = now;
    Mix(frames);
}

// ---- WAV files ----

bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string* error)
{
    auto fail = [error](const char* why)
    {
        if (error)
            *error = why;
        return false;
    };
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");
    size_t at = 12;
    int format = 0, channels = 0, bits = 0;
    int32_t rate = 0;
    bool haveFormat = false;
    while (at + 8 <= size)
    {
        const uint8_t* chunk = data + at;
        const uint32_t length = ReadLe(chunk + 4, 4);
        const size_t body = at + 8;
        if (length > size - body)
            return fail("truncated chunk");
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16)
                return fail("short format chunk");
            format = static_cast<int>(ReadLe(chunk + 8, 2));
            channels = static_cast<int>(ReadLe(chunk + 10, 2));
            rate = static_cast<int32_t>(ReadLe(chunk + 12, 4));
            bits = static_cast<int>(ReadLe(chunk + 22, 2));
            if (format == 0xFFFE && length >= 26)
                format = static_cast<int>(ReadLe(chunk + 32, 2));
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return fail("data before format");
            const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool flt = format == 3 && bits == 32;
            if ((!pcm && !flt) || channels <= 0 || channels > 8 || rate <= 0)
                return fail("unsupported sample format");
            const int bytes = bits / 8;
            const size_t count = length / static_cast<size_t>(bytes);
            out.rate = rate;
            out.channels = channels;
            out.samples.resize(count - count % static_cast<size_t>(channels));
            for (size_t i = 0; i < out.samples.size(); ++i)
            {
                const uint8_t* p = data + body + i * static_cast<size_t>(bytes);
                float v;
                if (flt)
                    std::memcpy(&v, p, 4);
                else if (bits == 8)
                    v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
                else if (bits == 16)
                    v = static_cast<float>(static_cast<int16_t>(ReadLe(p, 2))) / 32768.0f;
                else if (bits == 24)
                    v = static_cast<float>(static_cast<int32_t>(ReadLe(p, 3) << 8) >> 8) / 8388608.0f;
                else
                    v = static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadLe(p, 4))) / 2147483648.0);
                out.samples[i] = v;
            }
            return true;
        }
        at = body + length + (length & 1);
    }
    return fail("no data chunk");
}

bool ReadWavFile(const std::string& path, WavData& out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes.data(), bytes.size(), out, error);
}

bool WriteWavFile(const std::string& path, const WavData& data)
{
    if (data.channels <= 0 || data.rate <= 0)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const uint32_t bytes = static_cast<uint32_t>(data.samples.size() * 2);
    out.write("RIFF", 4);
    WriteLe(out, 36 + bytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);
    WriteLe(out, static_cast<uint32_t>(data.channels), 2);
    WriteLe(out, static_cast<uint32_t>(data.rate), 4);
    WriteLe(out, static_cast<uint32_t>(data.rate * data.channels * 2), 4);
    WriteLe(out, static_cast<uint32_t>(data.channels * 2), 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, bytes, 4);
    for (float v : data.samples)
        WriteLe(out, static_cast<uint16_t>(FloatToPcm16(v)), 2);
    return static_cast<bool>(out);
}
} // namespace AudioKit
