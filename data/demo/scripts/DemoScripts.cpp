// The demo player's script: it logs its serialised fields when it wakes, starts once,
// logs every 60th frame, runs a coroutine that waits in game time between its steps,
// calls one method by name after a delay, logs each displays-updated event (at start and when
// the window is resized) and logs when it is destroyed.
#include "data/demo/scripts/DemoScripts.h"
#include "data/demo/scripts/DemoMarkup.h"
#include "data/demo/scripts/DemoUI.h"
#include "data/demo/scripts/DemoUIScroll.h"
#include "data/demo/scripts/DemoUIChoice.h"
#include "data/demo/scripts/DemoXUI.h"
#include "data/demo/scripts/DemoXUIText.h"
#include "data/demo/scripts/DemoHudFloat.h"
#include "data/demo/scripts/DemoHudWorld.h"
#include "data/demo/scripts/DemoUIButtons.h"
#include "data/demo/scripts/DemoUIDrag.h"
#include "data/demo/scripts/DemoUILayout.h"
#include "data/demo/scripts/DemoPrefab.h"
#include "data/demo/scripts/DemoNet.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kScriptsGameImage = "Game.dll";
constexpr int32_t kPulseSteps = 3;
constexpr int32_t kUpdateLogInterval = 60;

void LogScripts(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// PulseRoutine only stores a pointer to the player, so this declaration is enough and the full
// type can follow it.
struct DemoPlayer;

// The coroutine: a step, then a wait of `interval` seconds of game time, three times.
struct PulseRoutine : tressel::Object
{
    DemoPlayer* owner;
    // Number of steps already run, from 0 to kPulseSteps. Start does not set it, so the routine
    // relies on a new object beginning at 0.
    int32_t step;
    // The wait object made by the latest MoveNext, which get_Current hands to whoever drives the
    // coroutine.
    tressel::Object* current;

    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Reset() { step = 0; }
};

// Start creates the coroutine and the delayed Greet call, while Awake and OnDestroy form a pair
// that adds and removes the display handler. Methods reached by name must also be registered under
// that name in s_DemoPlayer below.
struct DemoPlayer : MovraEngine::MovraBehaviour
{
    float speed;
    tressel::String* label;
    int32_t frames;
    // Kept from Awake to OnDestroy so that the very delegate that was added can be removed again.
    MovraEngine::Display::DisplaysUpdatedDelegate* displaysHandler;

    void Awake()
    {
        // The temporary UTF-8 string lives until the whole statement ends, so its c_str() stays
        // valid while the text is formatted. A null label prints as empty.
        LogScripts(FormatString("DemoPlayer Awake: label=%s speed=%g",
                                label ? tressel::StringToUtf8(label).c_str() : "", static_cast<double>(speed)));
        using MovraEngine::Display;
        // Looks the handler up by its registered name and a parameter count of 0; renaming the
        // method or changing its parameters means changing this call and the registration too.
        tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<DemoPlayer>(), "OnDisplaysUpdated", 0);
        displaysHandler = static_cast<Display::DisplaysUpdatedDelegate*>(
            tressel::CreateDelegate(tressel::ClassOf<Display::DisplaysUpdatedDelegate>(), this, method.method));
        Display::add_onDisplaysUpdated(displaysHandler);
    }
    void OnDisplaysUpdated()
    {
        using MovraEngine::Display;
        Display* main = Display::get_main();
        // Without a main display the size is logged as 0x0 instead of reading through a null
        // pointer.
        LogScripts(FormatString("DemoPlayer displays updated: %u display(s), main %dx%d",
                                Display::get_displays()->length, main ? main->get_renderingWidth() : 0,
                                main ? main->get_renderingHeight() : 0));
    }
    void Start()
    {
        LogScripts("DemoPlayer Start");
        PulseRoutine* routine = static_cast<PulseRoutine*>(tressel::NewObject(tressel::ClassOf<PulseRoutine>()));
        routine->owner = this;
        // In C++ PulseRoutine derives only from tressel::Object. It becomes an IEnumerator through
        // the Implements call in its class definition, hence the reinterpret_cast.
        StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
        // The string must equal the name Greet is registered under; the delay is one second.
        Invoke(tressel::NewString("Greet"), 1.0f);
    }
    void Update()
    {
        ++frames;
        // The counter is raised first, so the first line comes at frame 60 and the next at 120,
        // not at 0.
        if (frames % kUpdateLogInterval == 0)
            LogScripts(FormatString("DemoPlayer Update: frame %d", frames));
    }
    void Greet() { LogScripts("DemoPlayer Greet: invoked by name"); }
    void OnDestroy()
    {
        // The handler is still null if Awake never ran, and then there is nothing to remove.
        if (displaysHandler != nullptr)
            MovraEngine::Display::remove_onDisplaysUpdated(displaysHandler);
        displaysHandler = nullptr;
        LogScripts("DemoPlayer OnDestroy");
    }
};

// Runs one step per call. Calls one to three log steps 1, 2 and 3, each leaving a new half-second
// wait in current and returning true. The fourth call finds step at 3 and returns false, so the
// last step is also followed by a wait before the routine ends.
bool PulseRoutine::MoveNext()
{
    if (step >= kPulseSteps)
        return false;
    ++step;
    LogScripts(FormatString("DemoPlayer coroutine step %d", step));
    MovraEngine::WaitForSeconds* wait = static_cast<MovraEngine::WaitForSeconds*>(
        tressel::NewObject(tressel::ClassOf<MovraEngine::WaitForSeconds>()));
    wait->m_Seconds = 0.5f;
    current = wait;
    return true;
}

// Ties the C++ members to the names the runtime sees. The fields speed and label carry no private
// flag; Awake only reads them, so their values must be filled in before it runs.
tressel::ClassDef<DemoPlayer, MovraEngine::MovraBehaviour> s_DemoPlayer(kScriptsGameImage, "Demo", "DemoPlayer",
                                                                        [](tressel::ClassBuilder<DemoPlayer>& c) {
    c.Field("speed", &DemoPlayer::speed);
    c.Field("label", &DemoPlayer::label);
    c.Field("frames", &DemoPlayer::frames, tressel::kFieldPrivate);
    c.Field("displaysHandler", &DemoPlayer::displaysHandler, tressel::kFieldPrivate);
    c.Method<&DemoPlayer::Awake>("Awake");
    c.Method<&DemoPlayer::Start>("Start");
    c.Method<&DemoPlayer::Update>("Update");
    c.Method<&DemoPlayer::Greet>("Greet");
    c.Method<&DemoPlayer::OnDisplaysUpdated>("OnDisplaysUpdated");
    c.Method<&DemoPlayer::OnDestroy>("OnDestroy");
});
tressel::ClassDef<PulseRoutine> s_PulseRoutine(kScriptsGameImage, "Demo", "PulseRoutine",
                                               [](tressel::ClassBuilder<PulseRoutine>& c) {
    // Declares the interface that Start relies on when it passes the routine to StartCoroutine;
    // the three virtual methods below supply its members.
    c.Implements<tressel::IEnumerator>();
    c.Field("owner", &PulseRoutine::owner, tressel::kFieldPrivate);
    c.Field("step", &PulseRoutine::step, tressel::kFieldPrivate);
    c.Field("current", &PulseRoutine::current, tressel::kFieldPrivate);
    c.Virtual<&PulseRoutine::MoveNext>("MoveNext");
    c.Virtual<&PulseRoutine::get_Current>("get_Current");
    c.Virtual<&PulseRoutine::Reset>("Reset");
});
} // namespace
} // namespace Demo

// Calling this keeps the two class definitions above in the program, and the calls below do the
// same for the other script files. A new script file needs its own line here or another caller.
void RegisterDemoScripts()
{
    RegisterDemoUI();
    RegisterDemoUIScroll();
    RegisterDemoMarkup();
    RegisterDemoXUI();
    RegisterDemoXUIText();
    RegisterDemoUIChoice();
    RegisterDemoHudFloat();
    RegisterDemoHudWorld();
    RegisterDemoUIButtons();
    RegisterDemoUIDrag();
    RegisterDemoUILayout();
    RegisterDemoPrefab();
    RegisterDemoNet();
}
