/*
 * Turns screen capture requests from Lua and from GameLib into work done at the end of a frame. A
 * request goes through the one shared capturer, whose scheduler hands a ticket to a component on
 * the UI root; the component starts a routine that waits one step and then gives the ticket back
 * to the capturer to finish. The result returns through the callback stored with the request,
 * which for a script is a Lua function held in the registry. Names are checked before the capturer
 * is asked, so a refused request gets its failure callback without a ticket.
 */
#include "game/ui-glue/services/ScreenCapturerBehaviour.h"

#include <memory>

#include "game/app/AppLog.h"
#include "game/app/GameMain.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaVm.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/ui-glue/widgets/UICameraRig.h"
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
    // What get_Current answers: the wait object after the first step, null once the routine has
    // finished.
    tressel::Object* current;
    int32_t ticket;
    int32_t step;

    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Reset() { tressel::RaiseException("System", "NotSupportedException", "%s", "a capture cannot restart"); }
};

struct ScreenCapturerBehaviour : MovraEngine::MovraBehaviour
{
    // The ticket and step are filled in before StartCoroutine receives the routine, because
    // MoveNext depends on both.
    void Start(int32_t ticket)
    {
        auto* routine = static_cast<CaptureRoutine*>(tressel::NewObject(tressel::ClassOf<CaptureRoutine>()));
        routine->owner = this;
        routine->ticket = ticket;
        routine->step = 0;
        // CaptureRoutine has no C++ base for the interface; it is declared an IEnumerator in its
        // class definition below, hence the reinterpret_cast.
        StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
    }
};

// Holds the shared capturer, empty until ScreenCapture::Get first fills it, so other users test it
// before the call.
std::unique_ptr<ScreenCapturer>& Core()
{
    static std::unique_ptr<ScreenCapturer> core;
    return core;
}

bool CaptureRoutine::MoveNext()
{
    // Compares the old value and then raises it: the first call sees 0, stores 1 and yields the
    // wait; the second sees 1, finishes the ticket and answers false to end the routine.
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

// The runtime knows this class as Game.ScreenCaptureRoutine, not by its C++ name, and finds the
// interface's members by the names given here.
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
// No members are registered here; scripts reach the component through the Lua class built in
// AddLuaBindings.
tressel::ClassDef<ScreenCapturerBehaviour, MovraEngine::MovraBehaviour> s_ScreenCapturer(
    kCaptureImage, "Game", "ScreenCapturer", [](tressel::ClassBuilder<ScreenCapturerBehaviour>&) {});

// The capture component lives on the UI root: added when missing, else enabled, so a
// disabled one still runs the capture's end-of-frame routine.
ScreenCapturerBehaviour* EnsureBehaviour()
{
    MovraEngine::GameObject* root = XUI::UICameraRig::get_RootObject();
    auto* behaviour = root->GetComponent<ScreenCapturerBehaviour>();
    if (!MovraEngine::Object::op_Implicit(behaviour))
        return root->AddComponent<ScreenCapturerBehaviour>();
    behaviour->set_enabled(true);
    return behaviour;
}
// The Lua callback of a capture started from a script: called once with (id, success, path),
// then released.
void CallCaptureFunction(int32_t reference, int32_t id, bool success, const std::string& path)
{
    // The VM is looked up when the result arrives, since the callback outlives the Lua call that
    // made it. Without a function or a running VM the result is dropped.
    LuaVm* vm = LuaVmHolder::Get();
    if (reference == LUA_NOREF || vm == nullptr || vm->L == nullptr)
        return;
    // The function is pushed before its reference is freed, so the stack keeps it alive for the
    // call. The slot may be reused afterwards, so a reference must not be called twice.
    lua_State* L = vm->L;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
    ::lua_pushinteger(L, id);
    ::lua_pushboolean(L, success);
    ::lua_pushlstring(L, path.data(), path.size());
    // A failed call leaves one error value, which is popped to keep the stack balanced.
    if (!vm->PCall(3, 0))
        lua_pop(L, 1);
}

// Reads (receiver, name, id, function) for the two capture members. A name outside the plain
// names scripts may use never becomes a path: the request is refused at once.
bool CaptureArguments(lua_State* L, std::string& name, int32_t& id, ScreenCapturer::DoneCallback& done)
{
    // The receiver's value is not kept: the request goes to the shared capturer, whichever
    // component the script called.
    LuaBind::Receiver<ScreenCapturerBehaviour>(L);
    tressel::String* text = LuaBind::Arg<tressel::String*>::Read(L, 2);
    name = text != nullptr ? tressel::StringToUtf8(text) : std::string();
    id = LuaBind::Arg<int32_t>::Read(L, 3);
    // Stays LUA_NOREF when argument 4 is not a function, which later makes the callback do
    // nothing.
    int32_t reference = LUA_NOREF;
    if (::lua_type(L, 4) == LUA_TFUNCTION)
    {
        ::lua_pushvalue(L, 4);
        reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // Built before the name check so that a refusal can report through it too; that call also
    // frees the registry reference.
    done = [reference](int32_t doneId, bool success, const std::string& path)
    { CallCaptureFunction(reference, doneId, success, path); };
    if (ScreenCapturer::IsValidName(name))
        return true;
    AppLog::Warning("ScreenCapturer: refused the capture name '" + name + "'");
    done(id, false, std::string());
    return false;
}

ScreenCapturerBehaviour* ScreenCaptureComponent() { return EnsureBehaviour(); }

// capturer:Capture(name, id, function) -> the file's path (nil for a refused name).
int LuaCapture(lua_State* L)
{
    std::string name;
    int32_t id = 0;
    ScreenCapturer::DoneCallback done;
    if (!CaptureArguments(L, name, id, done))
    {
        ::lua_pushnil(L);
        return 1;
    }
    const std::string path = ScreenCapture::Get()->Capture(name, id, std::move(done));
    ::lua_pushlstring(L, path.data(), path.size());
    return 1;
}

// capturer:StartCapture(name, id, function, rect) -> true (false for a refused name).
int LuaStartCapture(lua_State* L)
{
    std::string name;
    int32_t id = 0;
    ScreenCapturer::DoneCallback done;
    const bool accepted = CaptureArguments(L, name, id, done);
    if (accepted)
    {
        // Read after the name is accepted, so a refused request does not look at argument 5.
        const MovraEngine::Rect r = LuaBind::Arg<MovraEngine::Rect>::Read(L, 5);
        ScreenCapture::Get()->StartCapture(name, id, std::move(done), CaptureRect{r.m_XMin, r.m_YMin, r.m_Width, r.m_Height});
    }
    ::lua_pushboolean(L, accepted);
    return 1;
}
} // namespace

ScreenCapturer* ScreenCapture::Get()
{
    if (!Core())
    {
        Core() = std::make_unique<ScreenCapturer>(GameMain::GetDataRoot());
        // Without a component to run the routine the ticket is finished at once, so the request
        // still comes to an end.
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
        // GameLib's callback has no id, so 0 is passed and the id dropped on the way back. The
        // path returned by Capture is ignored here because the callback delivers it.
        capturer->Capture(name, 0, [done](int32_t, bool success, const std::string& path) { done(success, path); });
    });
}

void ScreenCapture::AddLuaBindings()
{
    // Both captures are bound as raw Lua functions, so they read their own arguments, with the
    // receiver at index 1 and the name at 2.
    LuaClass<ScreenCapturerBehaviour>("ScreenCapturer")
        .Function("Capture", &LuaCapture)
        .Function("StartCapture", &LuaStartCapture)
        .Static<&ScreenCaptureComponent>("get_instance")
        .Commit();
}
} // namespace Game
