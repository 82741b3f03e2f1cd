#include "game/ui-glue/services/ScreenCapturerBehaviour.h"

#include <memory>

#include "game/app/AppLog.h"
#include "game/app/GameMain.h"
#include "game/lua/members/GameLibMembers.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game
{
namespace
{
constexpr const char* kCaptureImage = "Game.dll";

struct ScreenCapturerBehaviour;

// One request's routine: waits for the end of the frame, then finishes the request.
struct CaptureRoutine : tressel::Object
{
    ScreenCapturerBehaviour* owner;
    tressel::Object* current;
    int32_t ticket;
    int32_t step;

    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Reset() { tressel::RaiseException("System", "NotSupportedException", "%s", "a capture cannot restart"); }
};

struct ScreenCapturerBehaviour : MovraEngine::MovraBehaviour
{
    void Start(int32_t ticket)
    {
        auto* routine = static_cast<CaptureRoutine*>(tressel::NewObject(tressel::ClassOf<CaptureRoutine>()));
        routine->owner = this;
        routine->ticket = ticket;
        routine->step = 0;
        StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
    }
};

std::unique_ptr<ScreenCapturer>& Core()
{
    static std::unique_ptr<ScreenCapturer> core;
    return core;
}

ScreenCapturerBehaviour*& Behaviour()
{
    static ScreenCapturerBehaviour* behaviour = nullptr;
    return behaviour;
}

bool CaptureRoutine::MoveNext()
{
    if (step++ == 0)
    {
        current = tressel::NewObject(tressel::ClassOf<MovraEngine::WaitForEndOfFrame>());
        return true;
    }
    current = nullptr;
    if (Core())
        Core()->FinishCapture(ticket);
    return false;
}

tressel::ClassDef<CaptureRoutine> s_CaptureRoutine(kCaptureImage, "Game", "ScreenCaptureRoutine",
                                                   [](tressel::ClassBuilder<CaptureRoutine>& c) {
    c.Implements<tressel::IEnumerator>();
    c.Field("owner", &CaptureRoutine::owner, tressel::kFieldPrivate);
    c.Field("current", &CaptureRoutine::current, tressel::kFieldPrivate);
    c.Field("ticket", &CaptureRoutine::ticket, tressel::kFieldPrivate);
    c.Field("step", &CaptureRoutine::step, tressel::kFieldPrivate);
    c.Virtual<&CaptureRoutine::MoveNext>("MoveNext");
    c.Virtual<&CaptureRoutine::get_Current>("get_Current");
    c.Virtual<&CaptureRoutine::Reset>("Reset");
});
tressel::ClassDef<ScreenCapturerBehaviour, MovraEngine::MovraBehaviour> s_ScreenCapturer(
    kCaptureImage, "Game", "ScreenCapturer", [](tressel::ClassBuilder<ScreenCapturerBehaviour>&) {});

ScreenCapturerBehaviour* EnsureBehaviour()
{
    if (MovraEngine::Object::op_Implicit(Behaviour()))
        return Behaviour();
    MovraEngine::GameObject* holder = MovraEngine::GameObject::New(ScreenCapture::kObjectName);
    MovraEngine::Object::DontDestroyOnLoad(holder);
    Behaviour() = holder->AddComponent<ScreenCapturerBehaviour>();
    return Behaviour();
}
} // namespace

ScreenCapturer* ScreenCapture::Get()
{
    if (!Core())
    {
        Core() = std::make_unique<ScreenCapturer>(GameMain::GetDataRoot());
        Core()->SetScheduler([](int32_t ticket) {
            if (ScreenCapturerBehaviour* behaviour = EnsureBehaviour())
                behaviour->Start(ticket);
            else
                Core()->FinishCapture(ticket);
        });
    }
    return Core().get();
}

void ScreenCapture::InstallGameLibCapture()
{
    GameLibHooks::SetScreenCapture([](const std::string& name, std::function<void(bool, const std::string&)> done) {
        ScreenCapturer* capturer = Get();
        if (!ScreenCapturer::IsValidName(name))
        {
            AppLog::Warning("ScreenCapturer: refused the capture name '" + name + "'");
            done(false, std::string());
            return;
        }
        capturer->Capture(name, 0, [done](int32_t, bool success, const std::string& path) { done(success, path); });
    });
}
} // namespace Game
