// The demo's inspector: finds the components and children of the object it sits under,
// moves and turns itself a step per frame in a coroutine, and logs what it saw.
#include "data/demo/scripts/DemoInspector.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kGameImage = "Game.dll";
constexpr int32_t kTurnSteps = 4;

void Log(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// A root object has no parent, and the name must not be asked of a null or destroyed object, so
// op_Implicit is tested first and the log then shows "null".
std::string NameOf(MovraEngine::Object* object)
{
    return MovraEngine::Object::op_Implicit(object) ? tressel::StringToUtf8(object->get_name()) : std::string("null");
}

struct DemoInspector;

// Moves the inspector one unit up and turns it 90 degrees about y, once per frame.
struct TurnRoutine : tressel::IEnumerator
{
    // Set by Start before the coroutine is started, because MoveNext uses it without a check.
    DemoInspector* owner;
    // Counts the turns already made. Start sets only the owner, so the count relies on a new
    // object beginning at zero.
    int32_t step;

    bool MoveNext();
    // Yields null, which names nothing to wait for, so the routine goes on in the next frame.
    tressel::Object* get_Current() { return nullptr; }
    void Reset() { step = 0; }
};

struct DemoInspector : MovraEngine::MovraBehaviour
{
    void Start()
    {
        MovraEngine::Transform* self = get_transform();
        MovraEngine::Transform* parent = self->get_parent();
        MovraEngine::Transform* root = self->get_root();
        Log(FormatString("DemoInspector Start: parent=%s root=%s", NameOf(parent).c_str(), NameOf(root).c_str()));
        if (MovraEngine::Object::op_Implicit(parent))
        {
            std::string children;
            tressel::IEnumerator* walk = parent->GetEnumerator();
            auto* enumerator = static_cast<MovraEngine::Transform::ChildEnumerator*>(walk);
            // The separator is empty while the text is, so two children A and B give "A,B". The
            // inspector's own object is in the list too, being a child of this parent.
            while (enumerator->MoveNext())
                children += (children.empty() ? "" : ",") +
                            NameOf(static_cast<MovraEngine::Transform*>(enumerator->get_Current()));
            // Asking for the base class matches a script of whatever derived class, and ObjectName
            // then tells which one was found.
            MovraEngine::MovraBehaviour* script =
                parent->get_gameObject()->GetComponent<MovraEngine::MovraBehaviour>();
            Log(FormatString("DemoInspector found children %s and the script component %s of %s", children.c_str(),
                             tressel::StringToUtf8(ObjectName(script)).c_str(), NameOf(parent).c_str()));
        }
        auto* routine = static_cast<TurnRoutine*>(tressel::NewObject(tressel::ClassOf<TurnRoutine>()));
        routine->owner = this;
        StartCoroutine(routine);
    }

    static tressel::String* ObjectName(MovraEngine::Object* object)
    {
        return MovraEngine::Object::op_Implicit(object) ? object->ToString() : tressel::NewString("null");
    }
};

// Calls one to four take step from 0 to 4, each with a move and a turn; the fifth logs and returns
// false, which ends the coroutine. A turn about y leaves the y axis in place, so the moves add up
// to 4 units along one line, and 4 times 90 degrees brings the facing back to where it began.
bool TurnRoutine::MoveNext()
{
    MovraEngine::Transform* transform = owner->get_transform();
    if (step >= kTurnSteps)
    {
        const MovraEngine::Vector3 position = transform->get_localPosition();
        const MovraEngine::Vector3 forward = transform->get_forward();
        Log(FormatString("DemoInspector done: local position (%.1f, %.1f, %.1f), facing (%.1f, %.1f, %.1f)",
                         static_cast<double>(position.x), static_cast<double>(position.y),
                         static_cast<double>(position.z), static_cast<double>(forward.x),
                         static_cast<double>(forward.y), static_cast<double>(forward.z)));
        return false;
    }
    ++step;
    transform->Translate(MovraEngine::Vector3(0.0f, 1.0f, 0.0f));
    transform->Rotate(MovraEngine::Vector3(0.0f, 90.0f, 0.0f));
    return true;
}

tressel::ClassDef<DemoInspector, MovraEngine::MovraBehaviour> s_DemoInspector(kGameImage, "Demo", "DemoInspector",
                                                                              [](tressel::ClassBuilder<DemoInspector>& c) {
    c.Method<&DemoInspector::Start>("Start");
});
tressel::ClassDef<TurnRoutine> s_TurnRoutine(kGameImage, "Demo", "TurnRoutine", [](tressel::ClassBuilder<TurnRoutine>& c) {
    // The coroutine is driven through this interface, so the three methods are registered as
    // virtual ones under the interface's names.
    c.Implements<tressel::IEnumerator>();
    c.Field("owner", &TurnRoutine::owner, tressel::kFieldPrivate);
    c.Field("step", &TurnRoutine::step, tressel::kFieldPrivate);
    c.Virtual<&TurnRoutine::MoveNext>("MoveNext");
    c.Virtual<&TurnRoutine::get_Current>("get_Current");
    c.Virtual<&TurnRoutine::Reset>("Reset");
});
} // namespace
} // namespace Demo

// The empty body is enough: a call from elsewhere makes the linker take this object file, and with
// it the static ClassDef objects above that register the classes.
void RegisterDemoInspector() {}
