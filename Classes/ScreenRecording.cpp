/*
 * Feeds the screen recorder with pictures and sound while it records, and sets up the scripts'
 * recording and dictation modules. The install function hands the recorder a host whose
 * tapsChanged callback turns the two taps on and off. While they are on, the readback hook
 * delivers frames and a DSP on the master channel group delivers the mix. Both taps and the
 * callback share one RecordingTaps object.
 */
#include "Classes/ScreenRecording.h"

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "Classes/Movra/GlesHelper.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/SDK/ReplayKit/ReplayKitLua.h"
#include "QuarnEngine/SDK/speech/SpeechEngine.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "platform/audiokit/AudioKit.h"
#include "platform/services/ScreenRecorder.h"
#include "platform/services/SpeechRecognizer.h"

namespace
{
// State of one recording. A non-null system means that the unit is attached to its master group;
// frames and start give the pictures their times.
struct RecordingTaps
{
    AudioKit::System* system = nullptr;
    AudioKit::DSP* unit = nullptr;
    uint64_t frames = 0;
    std::chrono::steady_clock::time_point start;
    std::vector<uint8_t> pixels;
};

RecordingTaps& Taps()
{
    // Allocated on first use and never freed, so the taps can still reach it while static objects
    // are destroyed at exit.
    static auto* s_taps = new RecordingTaps();
    return *s_taps;
}

void ReadFrameBack(int width, int height)
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    // A frame refused here is not counted either, so it takes up no time in a movie with a fixed
    // capture rate.
    if (!recorder.WantsFrames() || width <= 0 || height <= 0)
        return;
    RecordingTaps& taps = Taps();
    taps.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows must be tightly packed to fit the buffer: at an alignment of 8, a row of 3 pixels would
    // take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, taps.pixels.data());
    // Captured frame rates give each frame its share of a second, as the player's time does.
    const TimeManager* time = GetTimeManagerPtr();
    const int capture = time != nullptr ? time->GetCaptureFramerate() : 0;
    // With a capture rate of 30, frame 45 is stamped 1.5 seconds however long it took to draw;
    // without one, the steady clock decides. The cast keeps the division from dropping the
    // fraction.
    const double seconds = capture > 0 ? double(taps.frames) / capture
                                       : std::chrono::duration<double>(std::chrono::steady_clock::now() - taps.start).count();
    ++taps.frames;
    recorder.AppendFrame(taps.pixels.data(), width, height, seconds);
}

// On the master group's chain: the mixed output passes through and is copied to the movie.
int TapSound(AudioKit::DSP*, const float* in, float* out, uint32_t length, int channels)
{
    // Length counts samples per channel: 512 in stereo means 1024 floats to copy, while the
    // recorder gets length and channels separately.
    const size_t count = static_cast<size_t>(length) * static_cast<size_t>(channels);
    std::copy(in, in + count, out);
    int rate = 0;
    if (Taps().system != nullptr)
        Taps().system->GetSoftwareFormat(&rate, nullptr, nullptr);
    RPScreenRecorder::sharedRecorder().AppendSound(in, length, rate, channels);
    return AudioKit::kOk;
}

void TapsChanged(bool recording)
{
    RecordingTaps& taps = Taps();
    if (recording)
    {
        // Count and clock are reset before the hook is set, so the first frame starts near zero.
        taps.frames = 0;
        taps.start = std::chrono::steady_clock::now();
        SetFrameReadbackHook(&ReadFrameBack);
        AudioKit::System* system = GetAudioManager().GetSystem();
        AudioKit::ChannelGroup* master = nullptr;
        AudioKit::DspDescription description;
        description.read = &TapSound;
        // When a step fails, system stays null and the movie gets pictures without this sound tap.
        if (system != nullptr && system->CreateDSP(description, &taps.unit) == AudioKit::kOk &&
            system->GetMasterChannelGroup(&master) == AudioKit::kOk && master != nullptr)
        {
            master->AddDSP(taps.unit);
            taps.system = system;
        }
        return;
    }
    SetFrameReadbackHook(nullptr);
    // Swapping with an empty vector gives the memory back, which clear would keep: about 8 MB for
    // 1920 x 1080.
    std::vector<uint8_t>().swap(taps.pixels);
    // If the audio manager has another system by now, the stored pointer may be stale and is not
    // called.
    if (taps.system != nullptr && GetAudioManager().GetSystem() == taps.system)
        taps.system->ReleaseDSP(taps.unit);
    taps.system = nullptr;
    taps.unit = nullptr;
}
} // namespace

void InstallScreenRecordingAndDictation(const std::string& dataFolder, const std::string& documents, int screenWidth,
                                        int screenHeight)
{
    RPScreenRecorder::Host host;
    host.width = screenWidth;
    host.height = screenHeight;
    host.framesPerSecond = 30;
    // Asked when the recorder calls it, not at installation, so the audio system may be created
    // later.
    host.soundFormat = [](int& rate, int& channels) {
        AudioKit::System* system = GetAudioManager().GetSystem();
        return system != nullptr && system->GetSoftwareFormat(&rate, &channels, nullptr) == AudioKit::kOk;
    };
    host.documents = documents;
    host.tapsChanged = &TapsChanged;
    RPScreenRecorder::SetHost(host);
    luahost_SetReplayKitOpener(&luaopen_ReplayKit_module);

    // Dictation hears the audio kit's file microphone.
    const char* microphone = std::getenv("MOVRA_MICROPHONE_WAV");
    // An empty variable counts as unset and leads to the data folder's recording.
    SpeechRecognizer::SetMicrophoneFile(microphone != nullptr && *microphone ? std::string(microphone)
                                                                             : dataFolder + "/Raw/voice/microphone.wav");
    SpeechRecognizer::SetResultsFile(dataFolder + "/Raw/speech/results.jsonl");
    luahost_SetSpeechOpener(&luaopen_speech_module);
}
