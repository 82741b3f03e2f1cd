#include "tests/scripting-api/MovraEngine/Scripting/GameTestScripts.h"

#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace GameTestScripts
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<Marker, MovraEngine::MovraBehaviour> s_Marker(EngineApiTests::kGameImage, "Game", "Marker");
ClassDef<OtherMarker, MovraEngine::MovraBehaviour> s_OtherMarker(EngineApiTests::kGameImage, "Game", "OtherMarker");
ClassDef<DerivedMarker, Marker> s_DerivedMarker(EngineApiTests::kGameImage, "Game", "DerivedMarker");
ClassDef<WalkRoutine> s_WalkRoutine(EngineApiTests::kGameImage, "Game", "WalkRoutine",
                                    [](ClassBuilder<WalkRoutine>& c) {
    c.Implements<tressel::IEnumerator>();
    c.Field("owner", &WalkRoutine::owner, tressel::kFieldPrivate);
    c.Field("step", &WalkRoutine::step, tressel::kFieldPrivate);
    c.Field("limit", &WalkRoutine::limit, tressel::kFieldPrivate);
    c.Virtual<&WalkRoutine::MoveNext>("MoveNext");
    c.Virtual<&WalkRoutine::get_Current>("get_Current");
    c.Virtual<&WalkRoutine::Reset>("Reset");
});
ClassDef<Walker, MovraEngine::MovraBehaviour> s_Walker(EngineApiTests::kGameImage, "Game", "Walker",
                                                       [](ClassBuilder<Walker>& c) {
    c.Field("found", &Walker::found);
    c.Field("greeted", &Walker::greeted);
    c.Method<&Walker::Begin>("Begin");
    c.Method<&Walker::Greet>("Greet");
    c.Method<&Walker::OnLog>("OnLog");
});
} // namespace

bool WalkRoutine::MoveNext()
{
    if (step >= limit)
        return false;
    ++step;
    owner->get_transform()->Translate(MovraEngine::Vector3(1.0f, 0.0f, 0.0f));
    return true;
}

void Walker::Begin(int32_t steps)
{
    found = get_gameObject()->GetComponentInChildren<Marker>();
    auto* routine = static_cast<WalkRoutine*>(tressel::NewObject(tressel::ClassOf<WalkRoutine>()));
    routine->owner = this;
    routine->limit = steps;
    StartCoroutine(routine);
}

void Walker::OnLog(tressel::String* condition, tressel::String*, int32_t type)
{
    s_Logs.push_back(tressel::StringToUtf8(condition));
    s_LogTypes.push_back(type);
}

void Walker::Listen()
{
    MovraEngine::Application::RegisterLogCallback(
        StaticDelegate<MovraEngine::Application::LogCallback>(tressel::ClassOf<Walker>(), "OnLog", 3));
}
} // namespace GameTestScripts
