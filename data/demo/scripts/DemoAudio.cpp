#include "data/demo/scripts/DemoAudio.h"

#include <cmath>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Video/CameraScreen.h"
#include "base/FormatString.h"
#include "base/PathUtilities.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Web/WWW.h"

namespace Demo
{
namespace
{
// The clips in the order they are logged.
const char* const kDemoClips[] = {"tone", "chime", "step", "loop"};
// Game time between the end of the tone and the chime.
constexpr float kChimeGap = 0.25f;
// The step fetched through a web request from the raw data folder plays at this game time,
// after the chime, so that every run mixes it at the same sample.
constexpr float kFetchedPlayAt = 4.0f;
const char* const kFetchedName = "audio/step.mp3";

void LogAudio(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoAudio : MovraEngine::MovraBehaviour
{
    // The level's clips, set by the level's description.
    MovraEngine::Object* tone;
    MovraEngine::Object* chime;
    MovraEngine::Object* step;
    MovraEngine::Object* loop;
    // Game time at which the chime starts; negative until the tone has started.
    float chimeAt;
    bool chimed;
    // The clip fed by the web request, and whether its play time has come.
    MovraEngine::Object* fetched;
    bool fetchedPlayed;

    ::AudioClip* FindDemoClip(const std::string& name)
    {
        MovraEngine::Object* field = name == "tone"    ? tone
                                     : name == "chime" ? chime
                                     : name == "step"  ? step
                                                       : loop;
        return ScriptApi::ObjectFromManaged<::AudioClip>(field);
    }

    ::AudioSource* Speaker()
    {
        return ::AudioSource::OnGameObjectOf(ScriptApi::ObjectFromManaged<::Object>(this));
    }

    void Start()
    {
        chimeAt = -1.0f;
        chimed = false;
        fetchedPlayed = false;
        // The request lives on in the clip it feeds; the managed handle may go.
        const std::string url = "file://" + GetRawDataFolder() + "/" + kFetchedName;
        MovraEngine::WWW* request = MovraEngine::WWW::New(tressel::NewString(url.c_str()));
        fetched = request->GetAudioClip(false, false, 0);
        if (fetched == nullptr)
            LogAudio(FormatString("DemoAudio: %s cannot be fetched", kFetchedName));
        for (const char* name : kDemoClips)
        {
            ::AudioClip* clip = FindDemoClip(name);
            if (clip == nullptr || !clip->IsReadyToPlay())
            {
                LogAudio(FormatString("DemoAudio: %s did not load (%s)", name,
                                      clip == nullptr ? "no such clip" : GetAudioManager().lastErrorText.c_str()));
                continue;
            }
            LogAudio(FormatString("DemoAudio: %s %d Hz %d ch %.2f s", name, clip->GetFrequency(),
                                  clip->GetChannels(), static_cast<double>(clip->GetLength())));
        }
        ::AudioSource* speaker = Speaker();
        ::AudioClip* tone = FindDemoClip("tone");
        if (speaker == nullptr || tone == nullptr)
            return;
        // The announcer is heard the same anywhere in the level: a 2D source.
        speaker->SetPanLevel(0.0f);
        speaker->SetClip(tone);
        speaker->Play();
        chimeAt = MovraEngine::Time::get_time() + tone->GetLength() + kChimeGap;
    }

    void PlayFetched()
    {
        fetchedPlayed = true;
        auto* clip = ScriptApi::ObjectFromManaged<::AudioClip>(fetched);
        ::AudioSource* speaker = Speaker();
        if (clip == nullptr || speaker == nullptr)
            return;
        if (!clip->IsReadyToPlay())
        {
            LogAudio(FormatString("DemoAudio: fetched %s not ready (%s)", kFetchedName,
                                  GetAudioManager().lastErrorText.c_str()));
            return;
        }
        LogAudio(FormatString("DemoAudio: fetched %s %d Hz %d ch %.2f s", kFetchedName, clip->GetFrequency(),
                              clip->GetChannels(), static_cast<double>(clip->GetLength())));
        speaker->SetClip(clip);
        speaker->Play();
    }

    void Update()
    {
        if (!fetchedPlayed && MovraEngine::Time::get_time() >= kFetchedPlayAt)
            PlayFetched();
        if (chimed || chimeAt < 0.0f || MovraEngine::Time::get_time() < chimeAt)
            return;
        chimed = true;
        ::AudioSource* speaker = Speaker();
        ::AudioClip* chime = FindDemoClip("chime");
        if (speaker == nullptr || chime == nullptr)
            return;
        speaker->SetClip(chime);
        speaker->Play();
        LogAudio("DemoAudio: playing chime");
    }
};

tressel::ClassDef<DemoAudio, MovraEngine::MovraBehaviour> s_DemoAudio(
    "Game.dll", "Demo", "DemoAudio",
    [](tressel::ClassBuilder<DemoAudio>& c)
    {
        c.Field("tone", &DemoAudio::tone);
        c.Field("chime", &DemoAudio::chime);
        c.Field("step", &DemoAudio::step);
        c.Field("loop", &DemoAudio::loop);
        c.Field("chimeAt", &DemoAudio::chimeAt, tressel::kFieldPrivate);
        c.Field("chimed", &DemoAudio::chimed, tressel::kFieldPrivate);
        c.Field("fetched", &DemoAudio::fetched, tressel::kFieldPrivate);
        c.Field("fetchedPlayed", &DemoAudio::fetchedPlayed, tressel::kFieldPrivate);
        c.Method<&DemoAudio::Start>("Start");
        c.Method<&DemoAudio::Update>("Update");
    });
// The sphere circling the pillar at the far right: it loops the tone in 3D, heard from the
// camera's listener, so the output's balance follows the orbit.
constexpr float kOrbitPeriod = 8.0f;
constexpr float kOrbitRadius = 1.6f;
constexpr float kOrbitCentreX = 14.0f, kOrbitCentreY = 1.0f, kOrbitCentreZ = 9.0f;

struct DemoAudioOrbit : MovraEngine::MovraBehaviour
{
    MovraEngine::Object* tone;

    void Start()
    {
        ::AudioSource* source = ::AudioSource::OnGameObjectOf(ScriptApi::ObjectFromManaged<::Object>(this));
        auto* clip = ScriptApi::ObjectFromManaged<::AudioClip>(tone);
        if (source == nullptr || clip == nullptr)
            return;
        // Near enough to the camera to stay loud, far enough for the roll-off to be heard.
        source->SetMinDistance(10.0f);
        source->SetMaxDistance(60.0f);
        source->SetVolume(0.5f);
        source->SetLoop(true);
        source->SetClip(clip);
        source->Play();
        Place();
    }

    void Update() { Place(); }

    void Place()
    {
        MovraEngine::Transform* transform = get_transform();
        if (transform == nullptr)
            return;
        const float angle = 6.2831853f * MovraEngine::Time::get_time() / kOrbitPeriod;
        transform->set_position(MovraEngine::Vector3(kOrbitCentreX + kOrbitRadius * std::cos(angle), kOrbitCentreY,
                                                     kOrbitCentreZ + kOrbitRadius * std::sin(angle)));
    }
};

tressel::ClassDef<DemoAudioOrbit, MovraEngine::MovraBehaviour> s_DemoAudioOrbit(
    "Game.dll", "Demo", "DemoAudioOrbit",
    [](tressel::ClassBuilder<DemoAudioOrbit>& c)
    {
        c.Field("tone", &DemoAudioOrbit::tone);
        c.Method<&DemoAudioOrbit::Start>("Start");
        c.Method<&DemoAudioOrbit::Update>("Update");
    });

// A clip that a script makes: one second of a 660 Hz tone, its samples written by the
// script's reader callback, scheduled on the audio clock at 2.0 s.
constexpr int kGeneratedRate = 44100;
constexpr double kGeneratedFrequency = 660.0;
constexpr double kGeneratedStart = 2.0;

struct DemoSound : MovraEngine::MovraBehaviour
{
    // Sample frames the reader has written so far.
    int32_t written;

    void Start()
    {
        written = 0;
        tressel::MethodHandle read = tressel::FindMethod(tressel::ClassOf<DemoSound>(), "OnAudioRead", 1);
        auto* reader = static_cast<MovraEngine::AudioClip::PCMReaderCallback*>(
            tressel::CreateDelegate(tressel::ClassOf<MovraEngine::AudioClip::PCMReaderCallback>(), this, read.method));
        MovraEngine::AudioClip* clip = MovraEngine::AudioClip::Create(
            tressel::NewString("generated"), kGeneratedRate, 1, kGeneratedRate, false, false, reader, nullptr);
        auto* source = get_gameObject()->GetComponent<MovraEngine::AudioSource>();
        if (!MovraEngine::Object::op_Implicit(source))
            return;
        source->set_panLevel(0.0f);
        source->set_volume(0.5f);
        source->set_clip(clip);
        source->PlayScheduled(kGeneratedStart);
        LogAudio(FormatString("DemoSound: %d samples from the reader, scheduled at %.2f s", written, kGeneratedStart));
    }

    void OnAudioRead(tressel::ArrayOf<float>* data)
    {
        for (uint32_t i = 0; i < data->length; ++i, ++written)
            data->Items()[i] = static_cast<float>(
                0.5 * std::sin(2.0 * M_PI * kGeneratedFrequency * static_cast<double>(written) / kGeneratedRate));
    }
};

tressel::ClassDef<DemoSound, MovraEngine::MovraBehaviour> s_DemoSound(
    "Game.dll", "Demo", "DemoSound",
    [](tressel::ClassBuilder<DemoSound>& c)
    {
        c.Field("written", &DemoSound::written, tressel::kFieldPrivate);
        c.Method<&DemoSound::Start>("Start");
        c.Method<&DemoSound::OnAudioRead>("OnAudioRead");
    });
// A source without a clip plays its script filter as its sound: DemoHum's filter writes a quiet
// 330 Hz sine over the silent block, heard in 2D from the first frame until 1.0 s.
constexpr double kHumFrequency = 330.0;
constexpr double kHumRate = 44100.0;
constexpr float kHumEnd = 1.0f;

struct DemoHum : MovraEngine::MovraBehaviour
{
    // Output frames the filter has made so far (the sine's phase).
    int32_t made;
    bool humming;

    void Start()
    {
        made = 0;
        humming = false;
        auto* source = get_gameObject()->GetComponent<MovraEngine::AudioSource>();
        if (!MovraEngine::Object::op_Implicit(source))
            return;
        source->set_panLevel(0.0f);
        source->Play();
        humming = source->get_isPlaying();
        LogAudio(humming ? "DemoHum: the source plays its filter" : "DemoHum: the filter did not play");
    }

    void Update()
    {
        if (!humming || MovraEngine::Time::get_time() < kHumEnd)
            return;
        humming = false;
        get_gameObject()->GetComponent<MovraEngine::AudioSource>()->Stop();
        LogAudio(FormatString("DemoHum: stopped after %d frames", made));
    }

    void OnAudioFilterRead(tressel::ArrayOf<float>* data, int32_t channels)
    {
        if (channels <= 0)
            return;
        for (uint32_t i = 0; i + static_cast<uint32_t>(channels) <= data->length; ++made)
        {
            const float v = static_cast<float>(0.1 * std::sin(2.0 * M_PI * kHumFrequency * made / kHumRate));
            for (int32_t c = 0; c < channels; ++c)
                data->Items()[i++] = v;
        }
    }
};

tressel::ClassDef<DemoHum, MovraEngine::MovraBehaviour> s_DemoHum(
    "Game.dll", "Demo", "DemoHum",
    [](tressel::ClassBuilder<DemoHum>& c)
    {
        c.Field("made", &DemoHum::made, tressel::kFieldPrivate);
        c.Field("humming", &DemoHum::humming, tressel::kFieldPrivate);
        c.Method<&DemoHum::Start>("Start");
        c.Method<&DemoHum::Update>("Update");
        c.Method<&DemoHum::OnAudioFilterRead>("OnAudioFilterRead");
    });
// The camera screen beside the speaker: a quad showing a WebCamTexture of the first camera
// (MOVRA_CAMERA=pattern gives the test pattern). It logs the capture once its first frame is
// in the texture. Without a camera it shows the pattern's bars still and its caption
// ("no camera") stays; with one the caption goes.
struct DemoCameraScreen : MovraEngine::MovraBehaviour
{
    static constexpr const char* kCaptionName = "CameraScreenCaption";

    int32_t cameraID;
    bool reported;

    void Start()
    {
        cameraID = 0;
        reported = false;
        ::Object* self = ScriptApi::ObjectFromManaged<::Object>(this);
        if (!CameraScreen::HasCamera())
        {
            LogAudio("DemoCamera: no camera");
            if (!CameraScreen::ShowTestPattern(self))
                LogAudio("DemoCamera: no screen");
            return;
        }
        if (MovraEngine::GameObject* caption = MovraEngine::GameObject::Find(tressel::NewString(kCaptionName)))
            caption->SetActive(false);
        cameraID = CameraScreen::PlayOnRenderer(self);
        if (cameraID == 0)
            LogAudio("DemoCamera: no screen");
    }

    void Update()
    {
        std::string device;
        int width = 0;
        int height = 0;
        if (reported || cameraID == 0 || !CameraScreen::FrameShown(cameraID, device, width, height))
            return;
        reported = true;
        LogAudio(FormatString("DemoCamera: %s %d x %d playing", device.c_str(), width, height));
    }
};

tressel::ClassDef<DemoCameraScreen, MovraEngine::MovraBehaviour> s_DemoCameraScreen(
    "Game.dll", "Demo", "DemoCameraScreen",
    [](tressel::ClassBuilder<DemoCameraScreen>& c)
    {
        c.Field("cameraID", &DemoCameraScreen::cameraID, tressel::kFieldPrivate);
        c.Field("reported", &DemoCameraScreen::reported, tressel::kFieldPrivate);
        c.Method<&DemoCameraScreen::Start>("Start");
        c.Method<&DemoCameraScreen::Update>("Update");
    });
} // namespace
} // namespace Demo

void RegisterDemoAudio()
{
    AudioModule::Register();
    MovraEngine::RegisterMovraEngineAudio();
}
