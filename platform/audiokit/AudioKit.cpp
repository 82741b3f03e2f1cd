// The sound system: its memory hooks, channel groups, result texts and sample formats, and the
// system object's output device, settings, drivers, 3D settings and the file output it writes.
#include "platform/audiokit/AudioKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/audiokit/AudioKitInternal.h"
#include "platform/sdl/SDLLibrary.h"

namespace AudioKit
{
namespace
{
// Routes sample and mix memory through one process-wide set of hooks and runs a System's life
// around the mixer. A System is open or closed: output, speaker mode and DSP buffer size can be
// changed only while it is closed, and Init turns the chosen mode into a channel count and opens
// the output. Close takes things down in dependency order, then writes the WAV file or lets the
// device play out. The System owns the groups through m_Groups, with the master in slot 0;
// parents, children, channels and units refer to them by plain pointers, so each removal must
// unlink first.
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
} // namespace

int MemoryInitialize(MemoryAllocFn alloc, MemoryReallocFn realloc, MemoryFreeFn free, uint32_t typeMask)
{
    // Both must be given or both left null, since a block from one allocator cannot go back
    // through another's free function.
    if ((alloc == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    g_KitMemory.alloc = alloc;
    g_KitMemory.realloc = realloc;
    g_KitMemory.free = free;
    g_KitMemory.mask = alloc ? typeMask : 0;
    return kOk;
}

bool HasMemoryCallbacks() { return g_KitMemory.alloc != nullptr; }

void* KitAllocate(size_t bytes, uint32_t type)
{
    // A copy keeps the allocation and the free function stored in the header from the same set,
    // even if the callback installs other hooks while it runs.
    const MemoryHooks hooks = g_KitMemory;
    // The mask picks memory types bit by bit: with mask 4, sample data (4) goes to the callback
    // and DSP buffers (8) go to malloc.
    const bool hooked = hooks.alloc != nullptr && (hooks.mask & type) != 0;
    // The callback takes a 32-bit size, so the request and its 16-byte header must fit together:
    // the largest request is 0xFFFFFFEF bytes. Failure throws because KitAllocator serves standard
    // containers, which expect bad_alloc and not null.
    if (bytes > 0xFFFFFFFFull - sizeof(BlockHeader))
        throw std::bad_alloc();
    const uint32_t total = static_cast<uint32_t>(bytes + sizeof(BlockHeader));
    void* block = hooked ? hooks.alloc(total, type) : std::malloc(total);
    if (block == nullptr)
        throw std::bad_alloc();
    BlockHeader* header = static_cast<BlockHeader*>(block);
    // Null marks a malloc block; KitFree tests for exactly this.
    header->free = hooked ? hooks.free : nullptr;
    // The caller gets the address 16 bytes into the block.
    return header + 1;
}

// Takes only pointers that KitAllocate returned, because it steps back 16 bytes to read the
// header. The type is merely passed on to the callback; the header alone decides which function
// frees the block.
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
    // A NaN or infinity becomes silence, because EffectiveVolume multiplies up the tree and one
    // such value would spoil every group below. Finite values are stored unclamped, so negative
    // volumes and volumes above 1 pass.
    m_Volume = std::isfinite(volume) ? volume : 0.0f;
    return kOk;
}

void ChannelGroup::Detach()
{
    if (m_Parent != nullptr)
    {
        auto& siblings = m_Parent->m_Children;
        // The remaining siblings keep their order. Only the parent link goes; the group's own
        // children stay attached to it.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = nullptr;
}

int ChannelGroup::AddGroup(ChannelGroup* child)
{
    if (child == nullptr || child == this)
        return kErrInvalidParam;
    // Walks from this group to the root. If A holds B, B->AddGroup(A) meets A as B's parent and is
    // refused; accepting it would close a loop that the parent walks in PausedInTree and
    // EffectiveVolume could not leave.
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_Parent)
        if (g == child)
            return kErrInvalidParam;
    // Detaching first keeps the child in one list only. Adding it again to its present parent
    // moves it to the end.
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

// Computed from the ancestors at each call, so resuming a parent brings back each child's own
// paused state.
bool ChannelGroup::PausedInTree() const
{
    for (const ChannelGroup* g = this; g != nullptr; g = g->m_Parent)
        if (g->m_Paused)
            return true;
    return false;
}

// A group at 0.5 under a parent at 0.8 and a master at 1.0 gives 0.4.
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

// Truncates toward zero and stays symmetric: 0.5 scales to 16383.5 and gives 16383, -0.5 gives
// -16383, and -32768 is never produced.
int16_t FloatToPcm16(float value)
{
    // NaN would fail both range tests below and reach the integer cast, where the result is
    // undefined.
    if (std::isnan(value))
        return 0;
    const double scaled = static_cast<double>(value) * 32767.0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32767.0)
        return -32767;
    return static_cast<int16_t>(scaled);
}

// ---- System ----

System::System(const SystemSettings& settings, bool open) : m_Settings(settings), m_Open(open)
{
    // Both defaults must be in place before a device opens; CloseDevice later divides by a byte
    // rate made from them.
    if (m_Settings.outputRate <= 0)
        m_Settings.outputRate = 44100;
    if (m_Settings.outputChannels <= 0)
        m_Settings.outputChannels = 2;
    // A device made for another channel count than stereo reports the matching mode.
    if (m_Settings.driverSpeakerMode == kSpeakerStereo && m_Settings.outputChannels != 2)
        for (int mode = kSpeakerMono; mode <= kSpeaker7Point1; ++mode)
            if (SpeakerModeChannels(mode) == m_Settings.outputChannels)
                m_Settings.driverSpeakerMode = mode;
    // With 6 output channels the search above picks 5.1; with 3 no mode matches and stereo stays.
    m_SpeakerMode = m_Settings.driverSpeakerMode;
    // A system is usable as made (with its settings' output); Init re-opens it with the
    // speaker mode and output chosen since.
    m_Initialized = open;
    // Made for a closed system too, since the group methods use slot 0 without checking that it
    // exists.
    m_Groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup("master")));
    if (open && m_Settings.output == OutputKind::Device)
        OpenDevice();
    if (open)
        ListCaptureDevices();
}

void System::ListCaptureDevices()
{
    // The constructor and Init both come here; the flag keeps SDL's audio started once for
    // capture, matching the single quit in Close.
    if (!m_Settings.captureDevices || m_CaptureAudioInit)
        return;
    const sdl::Functions* f = sdl::Load();
    if (f == nullptr || f->InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    m_CaptureAudioInit = true;
    m_CaptureNames.clear();
    // SDL answers -1 when it cannot tell the count; the loop then does not run and the list stays
    // empty.
    const int count = f->GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
    {
        const char* name = f->GetAudioDeviceName(i, 1);
        // A nameless device still takes a slot, so places in the list equal SDL's device indices.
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
        // Skips the opening below and joins the common failure path.
        f = nullptr;
    }
    if (f != nullptr)
    {
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = m_Settings.outputRate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(m_Settings.outputChannels);
        // 1024 frames are about 23 ms at 44100 Hz.
        want.samples = 1024;
        // No changes allowed: SDL converts to what the device takes, so the samples stay ours.
        m_Device = f->OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_Device == 0)
        {
            // The text is read before the subsystem quits, as later SDL calls may replace it.
            error = std::string("SDL audio: ") + f->GetError();
            // Given back here because CloseDevice returns early when there is no device.
            f->QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (m_Device != 0)
        return true;
    m_OutputError = error;
    // The setting itself changes, so mixing goes on without a device and a later Init does not try
    // the device again.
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
    // At 44100 Hz stereo a second is 176400 bytes, so 88200 queued bytes allow 1500 ms. The limit
    // keeps a stalled device from blocking the close forever.
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(1000 + 1000ull * f->GetQueuedAudioSize(m_Device) / bytesPerSecond);
    // SDL opens devices paused; one that was never started would not drain, and the loop below
    // would wait out the whole limit.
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
    // Must come before the recording is reset, which would lose the device id to close.
    CloseCapture();
    m_Recording = Recording();
    // Channels go first because they hold plain pointers to sounds, units and groups.
    m_Channels.clear();
    m_Sounds.clear();
    // Units and groups point at each other, so both sides are cleared: the units' links before
    // they are destroyed, the groups' lists after.
    for (auto& unit : m_Units)
        unit->m_Chain = nullptr;
    m_Units.clear();
    m_Reverbs.clear();
    for (auto& group : m_Groups)
        group->m_Units.clear();
    // Destroys every group but the master, so pointers to made groups end here, while the master's
    // pointer, volume and paused state last through a later Init.
    m_Groups.resize(1);
    // The list still names the groups just destroyed.
    m_Groups[0]->m_Children.clear();
    m_Initialized = false;
    if (m_Settings.output == OutputKind::Wav && !m_Settings.outputPath.empty())
        WriteOutput();
    CloseDevice();
    // SDL counts its subsystem starts, so the capture listing ends its own, apart from the output
    // device's.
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
    // With no drivers configured, number 0 is still accepted.
    return driver >= 0 && driver < std::max(1, m_Settings.outputDrivers) ? kOk : kErrInvalidParam;
}

int System::GetDriverCaps(int driver, uint32_t* caps, int* controlPanelSpeakerMode) const
{
    // With 2 drivers, 0 and 1 pass; with none configured, any number from 0 up does.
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
    // A system made open counts as initialized, so it needs a Close before this can succeed.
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
    // Init takes the output's channel count from the mode, so a mode without channels cannot be
    // stored.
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

int System::Init(int maxChannels, uint32_t flags, const void* extraDriverData)
{
    if (m_Initialized && m_Open)
        return kErrInitialized;
    if (maxChannels <= 0)
        return kErrInvalidParam;
    // The record is copied, so the caller's need not outlive the call; a null pointer gives the
    // defaults.
    m_SessionData = extraDriverData != nullptr ? *static_cast<const IosSessionData*>(extraDriverData) : IosSessionData();
    // Replaces the channel count given at construction.
    m_Settings.outputChannels = SpeakerModeChannels(m_SpeakerMode);
    m_InitFlags = flags;
    m_Open = true;
    m_Initialized = true;
    m_Mixed = 0;
    m_Captured.clear();
    m_LastUpdate = -1.0;
    // A device that fails to open does not fail Init: the output falls back to Null and
    // OutputError holds the reason.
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
    // Written as a negated comparison so that a NaN distance factor is refused too.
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
    // A null vector keeps the stored one, so the listener can move without its direction being
    // given again.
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

// The count is high x 2^32 + low: 0x100000005 frames give 1 and 5. The low word alone wraps after
// about 27 hours at 44100 Hz.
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
    // The vector owns the group through a pointer, so its address holds when the vector grows.
    m_Groups.push_back(std::unique_ptr<ChannelGroup>(new ChannelGroup(name ? name : "")));
    ChannelGroup* made = m_Groups.back().get();
    m_Groups[0]->AddGroup(made);
    *group = made;
    return kOk;
}

int System::ReleaseChannelGroup(ChannelGroup* group)
{
    // Starting at slot 1 makes the master unreleasable. The pointer is only compared until it is
    // found, so one to a group already released is not read through.
    auto it = std::find_if(m_Groups.begin() + 1, m_Groups.end(), [group](const auto& g) { return g.get() == group; });
    if (it == m_Groups.end())
        return kErrInvalidHandle;
    ChannelGroup* master = m_Groups[0].get();
    // Loops over a copy, because AddGroup detaches each child and so erases it from the list being
    // walked.
    for (ChannelGroup* child : std::vector<ChannelGroup*>(group->m_Children))
        master->AddGroup(child);
    for (auto& c : m_Channels)
        if (c.second.group == group)
            c.second.group = master;
    // The units survive their group; they only leave its chain and can join another.
    for (DSP* unit : group->m_Units)
        unit->m_Chain = nullptr;
    group->m_Units.clear();
    // Must precede the erase, which destroys the group and would leave its parent a dangling
    // child.
    group->Detach();
    m_Groups.erase(it);
    return kOk;
}

int System::SetChannelGroup(ChannelHandle channel, ChannelGroup* group)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // The search includes the master; null matches no slot and is refused.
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
    // Copied, so the samples stay readable through Captured until Init clears them.
    data.samples = m_Captured;
    WriteWavFile(m_Settings.outputPath, data);
}
} // namespace AudioKit
