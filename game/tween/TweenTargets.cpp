// Target generation: from a starting tween's kind and mode, the generator that fills its
// start, end and current slots from its table and the object's state (and may derive the
// duration from a pace), then the apply step that interpolates them.
#include <cmath>
#include <string>

#include "game/tween/ObjectTween.h"
#include "game/tween/TweenAudio.h"
#include "game/tween/TweenValues.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/EnumParsing.h"
#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace Game
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Rect;
using MovraEngine::Transform;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using tressel::Hashtable;
namespace TV = TweenValues;

constexpr float kSameTargetEpsilon = 9.9999994e-11f;
constexpr float kDegreesPerTurn = 360.0f;

bool SamePoint(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < kSameTargetEpsilon;
}

float PointDistance(Vector3 a, Vector3 b)
{
    const Vector3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

Vector3Array* NewPoints3(int32_t count) { return tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), count); }

tressel::ArrayOf<tressel::ArrayOf<Color>*>* NewColourTable(int32_t rows)
{
    auto* table = tressel::NewArrayOf<tressel::ArrayOf<Color>*>(tressel::ClassOf<tressel::ArrayOf<Color>>(), rows);
    for (int32_t r = 0; r < rows; ++r)
        table->Items()[r] = tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), 3);
    return table;
}

enum class AxisRule
{
    Set,
    Add,
    Multiply,
    AddTurns,
};

// Each axis the table holds changes its component of the end, in x, y, z order.
Vector3 AxesApplied(Hashtable* table, Vector3 start, Vector3 end, AxisRule rule)
{
    const char* keys[] = {"xaxis", "yaxis", "zaxis"};
    float* ends[] = {&end.x, &end.y, &end.z};
    const float starts[] = {start.x, start.y, start.z};
    for (int i = 0; i < 3; ++i)
    {
        if (!TV::Has(table, keys[i]))
            continue;
        const float value = TV::Read<float>(table, keys[i]);
        switch (rule)
        {
        case AxisRule::Set: *ends[i] = value; break;
        case AxisRule::Add: *ends[i] = starts[i] + value; break;
        case AxisRule::Multiply: *ends[i] = starts[i] * value; break;
        case AxisRule::AddTurns: *ends[i] = starts[i] + value * kDegreesPerTurn; break;
        }
    }
    return end;
}

// Exactly the engine's transform class; a derived transform class is not taken.
Transform* ExactTransformOf(tressel::Object* value)
{
    return value != nullptr && value->klass == tressel::ClassOf<Transform>() ? static_cast<Transform*>(value) : nullptr;
}

// The end from a transform (through read) or a vector under the key; any other type keeps it.
template <class Read>
Vector3 EndFromKey(Hashtable* table, const char* key, Vector3 end, Read read)
{
    tressel::Object* value = TV::Get(table, key);
    if (Transform* source = ExactTransformOf(value))
        return read(source);
    if (TV::Holds<Vector3>(value))
        return TV::Unboxed<Vector3>(value);
    return end;
}

// Jitter and recoil amplitude: the magnitude, else the axes over zero.
Vector3 Amplitude(Hashtable* table)
{
    if (TV::Has(table, "magnitude"))
        return TV::Read<Vector3>(table, "magnitude");
    return AxesApplied(table, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), AxisRule::Set);
}

Vector3 ShortestArc(Vector3 start, Vector3 end)
{
    return Vector3(ObjectTween::AngleLerp(start.x, end.x, 1.0f), ObjectTween::AngleLerp(start.y, end.y, 1.0f),
                   ObjectTween::AngleLerp(start.z, end.z, 1.0f));
}

Transform* OwnTransform(ObjectTween* tween) { return tween->get_transform(); }

const char* ColourPropertyName(ColorProperty property)
{
    const char* name = tressel::EnumMemberName(tressel::ClassOf<ColorProperty>(), static_cast<int64_t>(property));
    return name != nullptr ? name : tressel::EnumMemberName(tressel::ClassOf<ColorProperty>(), 0);
}

Vector3Array* WaypointsIn(tressel::Object* value)
{
    if (value != nullptr && value->klass == tressel::ClassOf<Vector3Array>())
    {
        auto* given = static_cast<Vector3Array*>(value);
        Vector3Array* copy = NewPoints3(static_cast<int32_t>(given->length));
        for (int32_t i = 0; i < static_cast<int32_t>(given->length); ++i)
            copy->Items()[i] = given->Items()[i];
        return copy;
    }
    return ObjectTween::PositionsOf(TV::Referenced<TransformArray>(value));
}
} // namespace

namespace TweenPace
{
// Replaces the duration by distance / pace when the table gives a pace. A pace of 0 or below
// would make the duration infinite or negative: it is refused and the tween retired (false).
bool Apply(ObjectTween* tween, float distance)
{
    if (!TV::Has(tween->args, "pace"))
        return true;
    const float pace = TV::Read<float>(tween->args, "pace");
    if (!(pace > 0.0f))
    {
        MovraEngine::Debug::LogError(tressel::NewString(kPaceNotPositive));
        tween->Retire();
        return false;
    }
    tween->duration = distance / pace;
    return true;
}
} // namespace TweenPace

void ObjectTween::BuildTargets()
{
    if (kind == nullptr)
        return;
    const std::string k = tressel::StringToUtf8(kind);
    const std::string m = mode != nullptr ? tressel::StringToUtf8(mode) : std::string();
    struct Choice
    {
        const char* kind;
        const char* mode;
        void (ObjectTween::*build)();
        const char* applyName;
        void (ObjectTween::*apply)();
    };
    static const Choice kChoices[] = {
        {"custom", "scalar", &ObjectTween::BuildCustomScalarTargets, "ApplyCustomScalar", &ObjectTween::ApplyCustomScalar},
        {"custom", "vector2d", &ObjectTween::BuildCustomVector2Targets, "ApplyCustomVector2", &ObjectTween::ApplyCustomVector2},
        {"custom", "vector3d", &ObjectTween::BuildCustomVector3Targets, "ApplyCustomVector3", &ObjectTween::ApplyCustomVector3},
        {"custom", "tint", &ObjectTween::BuildCustomTintTargets, "ApplyCustomTint", &ObjectTween::ApplyCustomTint},
        {"custom", "rectangle", &ObjectTween::BuildCustomRectangleTargets, "ApplyCustomRectangle",
         &ObjectTween::ApplyCustomRectangle},
        {"tint", "toward", &ObjectTween::BuildTintTargets, "ApplyTint", &ObjectTween::ApplyTint},
        {"sound", "toward", &ObjectTween::BuildSoundTargets, "ApplySound", &ObjectTween::ApplySound},
        {"travel", "relative", &ObjectTween::BuildTravelRelativeTargets, "ApplyTravelRelative", &ObjectTween::ApplyTravelRelative},
        {"travel", "additive", &ObjectTween::BuildTravelRelativeTargets, "ApplyTravelRelative", &ObjectTween::ApplyTravelRelative},
        {"size", "toward", &ObjectTween::BuildSizeTowardTargets, "ApplySize", &ObjectTween::ApplySize},
        {"size", "relative", &ObjectTween::BuildSizeRelativeTargets, "ApplySize", &ObjectTween::ApplySize},
        {"size", "additive", &ObjectTween::BuildSizeAdditiveTargets, "ApplySize", &ObjectTween::ApplySize},
        {"turn", "toward", &ObjectTween::BuildTurnTowardTargets, "ApplyTurnToward", &ObjectTween::ApplyTurnToward},
        {"turn", "additive", &ObjectTween::BuildTurnAdditiveTargets, "ApplyTurnRelative", &ObjectTween::ApplyTurnRelative},
        {"turn", "relative", &ObjectTween::BuildTurnRelativeTargets, "ApplyTurnRelative", &ObjectTween::ApplyTurnRelative},
        {"jitter", "location", &ObjectTween::BuildJitterLocationTargets, "ApplyJitterLocation", &ObjectTween::ApplyJitterLocation},
        {"jitter", "size", &ObjectTween::BuildJitterSizeTargets, "ApplyJitterSize", &ObjectTween::ApplyJitterSize},
        {"jitter", "orientation", &ObjectTween::BuildJitterOrientationTargets, "ApplyJitterOrientation",
         &ObjectTween::ApplyJitterOrientation},
        {"recoil", "location", &ObjectTween::BuildRecoilLocationTargets, "ApplyRecoilLocation", &ObjectTween::ApplyRecoilLocation},
        {"recoil", "orientation", &ObjectTween::BuildRecoilOrientationTargets, "ApplyRecoilOrientation",
         &ObjectTween::ApplyRecoilOrientation},
        {"recoil", "size", &ObjectTween::BuildRecoilSizeTargets, "ApplyRecoilSize", &ObjectTween::ApplyRecoilSize},
        {"face", "toward", &ObjectTween::BuildFaceTargets, "ApplyFace", &ObjectTween::ApplyFace},
    };
    const Choice* chosen = nullptr;
    static const Choice kOneShot = {"oneshot", "", &ObjectTween::BuildOneShotTargets, "ApplyOneShot", &ObjectTween::ApplyOneShot};
    static const Choice kTravelPath = {"travel", "toward", &ObjectTween::BuildTravelPathTargets, "ApplyTravelPath",
                                       &ObjectTween::ApplyTravelPath};
    static const Choice kTravelToward = {"travel", "toward", &ObjectTween::BuildTravelTowardTargets, "ApplyTravelToward",
                                         &ObjectTween::ApplyTravelToward};
    if (k == "oneshot")
        chosen = &kOneShot;
    else if (k == "travel" && m == "toward" && mode != nullptr)
        chosen = TV::Has(args, "waypoints") ? &kTravelPath : &kTravelToward;
    else if (mode != nullptr)
        for (const Choice& choice : kChoices)
            if (k == choice.kind && m == choice.mode)
                chosen = &choice;
    if (chosen == nullptr)
        return;
    (this->*chosen->build)();
    InstallApply(chosen->applyName, chosen->apply);
}

void ObjectTween::BuildCustomScalarTargets()
{
    scalars = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), 3);
    scalars->Items()[0] = TV::Read<float>(args, "origin");
    scalars->Items()[1] = TV::Read<float>(args, "toward");
    TweenPace::Apply(this, std::fabs(scalars->Items()[1] - scalars->Items()[0]));
}

void ObjectTween::BuildCustomVector2Targets()
{
    points2 = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 3);
    points2->Items()[0] = TV::Read<Vector2>(args, "origin");
    points2->Items()[1] = TV::Read<Vector2>(args, "toward");
    const Vector2 a = points2->Items()[0];
    const Vector2 b = points2->Items()[1];
    TweenPace::Apply(this, PointDistance(Vector3(a.x, a.y, 0.0f), Vector3(b.x, b.y, 0.0f)));
}

void ObjectTween::BuildCustomVector3Targets()
{
    points3 = NewPoints3(3);
    points3->Items()[0] = TV::Read<Vector3>(args, "origin");
    points3->Items()[1] = TV::Read<Vector3>(args, "toward");
    TweenPace::Apply(this, PointDistance(points3->Items()[0], points3->Items()[1]));
}

void ObjectTween::BuildCustomTintTargets()
{
    colorTable = NewColourTable(1);
    colorTable->Items()[0]->Items()[0] = TV::Read<Color>(args, "origin");
    colorTable->Items()[0]->Items()[1] = TV::Read<Color>(args, "toward");
}

void ObjectTween::BuildCustomRectangleTargets()
{
    rectangles = tressel::NewArrayOf<Rect>(tressel::ClassOf<Rect>(), 3);
    rectangles->Items()[0] = TV::Read<Rect>(args, "origin");
    rectangles->Items()[1] = TV::Read<Rect>(args, "toward");
}

void ObjectTween::BuildTintTargets()
{
    MovraEngine::GameObject* self = get_gameObject();
    if (auto* texture = self->GetComponent<MovraEngine::GUITexture>())
    {
        colorTable = NewColourTable(1);
        colorTable->Items()[0]->Items()[0] = texture->get_color();
    }
    else if (auto* text = self->GetComponent<MovraEngine::GUIText>())
    {
        colorTable = NewColourTable(1);
        colorTable->Items()[0]->Items()[0] = text->get_material()->get_color();
    }
    else if (auto* renderer = self->GetComponent<MovraEngine::Renderer>())
    {
        tressel::ArrayOf<MovraEngine::Material*>* materials = renderer->get_materials();
        const int32_t rows = static_cast<int32_t>(materials->length);
        colorTable = NewColourTable(rows);
        tressel::String* property = tressel::NewString(ColourPropertyName(colorProperty));
        for (int32_t r = 0; r < rows; ++r)
            colorTable->Items()[r]->Items()[0] = materials->Items()[r]->GetColor(property);
    }
    else if (auto* light = self->GetComponent<MovraEngine::Light>())
    {
        colorTable = NewColourTable(1);
        colorTable->Items()[0]->Items()[0] = light->get_color();
    }
    else
    {
        colorTable = NewColourTable(1);
        colorTable->Items()[0]->Items()[0] = Color{0.0f, 0.0f, 0.0f, 0.0f};
    }
    for (int32_t r = 0; r < static_cast<int32_t>(colorTable->length); ++r)
    {
        Color* row = colorTable->Items()[r]->Items();
        row[1] = row[0];
        if (TV::Has(args, "tint"))
            row[1] = TV::Read<Color>(args, "tint");
        else
        {
            if (TV::Has(args, "cr"))
                row[1].r = TV::Read<float>(args, "cr");
            if (TV::Has(args, "cg"))
                row[1].g = TV::Read<float>(args, "cg");
            if (TV::Has(args, "cb"))
                row[1].b = TV::Read<float>(args, "cb");
            if (TV::Has(args, "ca"))
                row[1].a = TV::Read<float>(args, "ca");
        }
        if (TV::Has(args, "magnitude"))
            row[1].a = TV::Read<float>(args, "magnitude");
        else if (TV::Has(args, "opacity"))
            row[1].a = TV::Read<float>(args, "opacity");
    }
}

void ObjectTween::BuildSoundTargets()
{
    MovraEngine::Component* source = TV::Has(args, "soundsource") ? TweenAudio::AsSource(TV::Get(args, "soundsource"))
                                                                 : TweenAudio::SourceOf(get_gameObject());
    if (source == nullptr)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kSoundNoSource));
        Retire();
    }
    // Reading the missing source below raises the failure that ends generation.
    audioSource = source;
    points2 = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 3);
    const Vector2 now(TweenAudio::Volume(source), TweenAudio::Pitch(source));
    points2->Items()[0] = now;
    points2->Items()[1] = now;
    if (TV::Has(args, "soundvolume"))
        points2->Items()[1].x = TV::Read<float>(args, "soundvolume");
    if (TV::Has(args, "soundpitch"))
        points2->Items()[1].y = TV::Read<float>(args, "soundpitch");
}

void ObjectTween::BuildTravelPathTargets()
{
    Vector3Array* waypoints = WaypointsIn(TV::Get(args, "waypoints"));
    const int32_t count = static_cast<int32_t>(waypoints->length);
    if (count == 0)
        tressel::RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    if (count == 1)
    {
        MovraEngine::Debug::LogError(tressel::NewString(kOneWaypoint));
        Retire();
    }
    const Vector3 current = OwnTransform(this)->get_position();
    const bool fromCurrent = !TV::Has(args, "startfromcurrent") || TV::Read<bool>(args, "startfromcurrent");
    const int32_t leadIn = !SamePoint(current, waypoints->Items()[0]) && fromCurrent ? 3 : 2;
    const int32_t n = leadIn + count;
    points3 = NewPoints3(n);
    Vector3* p = points3->Items();
    int32_t next = 1;
    if (leadIn == 3)
        p[next++] = current;
    for (int32_t i = 0; i < count; ++i)
        p[next++] = waypoints->Items()[i];
    p[0] = p[1] + (p[1] - p[2]);
    p[n - 1] = p[n - 2] + (p[n - 2] - p[n - 3]);
    if (SamePoint(p[1], p[n - 2]))
    {
        // A closed loop: the ends are guided by the neighbours across the seam.
        p[0] = p[n - 3];
        p[n - 1] = p[2];
    }
    splinePath = SplinePath::New(points3);
    TweenPace::Apply(this, MeasurePath(points3));
}

namespace
{
void FaceAlongStraightTravel(ObjectTween* tween)
{
    if (TV::Has(tween->args, "facealongpath") && TV::Read<bool>(tween->args, "facealongpath"))
        TV::Set(tween->args, "facetarget", TV::Boxed(tween->points3->Items()[1]));
}
} // namespace

void ObjectTween::BuildTravelTowardTargets()
{
    Transform* transform = OwnTransform(this);
    points3 = NewPoints3(3);
    Vector3* p = points3->Items();
    p[0] = useLocal ? transform->get_localPosition() : transform->get_position();
    p[1] = p[0];
    if (TV::Has(args, "location"))
        p[1] = EndFromKey(args, "location", p[1], [](Transform* t) { return t->get_position(); });
    else
        p[1] = AxesApplied(args, p[0], p[1], AxisRule::Set);
    FaceAlongStraightTravel(this);
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildTravelRelativeTargets()
{
    Transform* transform = OwnTransform(this);
    points3 = NewPoints3(6);
    Vector3* p = points3->Items();
    p[0] = transform->get_position();
    p[1] = TV::Has(args, "magnitude") ? p[0] + TV::Read<Vector3>(args, "magnitude")
                                      : AxesApplied(args, p[0], p[0], AxisRule::Add);
    p[3] = p[0];
    p[4] = transform->get_eulerAngles();
    FaceAlongStraightTravel(this);
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildSizeTowardTargets()
{
    points3 = NewPoints3(3);
    Vector3* p = points3->Items();
    p[0] = OwnTransform(this)->get_localScale();
    p[1] = p[0];
    if (TV::Has(args, "size"))
        p[1] = EndFromKey(args, "size", p[1], [](Transform* t) { return t->get_localScale(); });
    else
        p[1] = AxesApplied(args, p[0], p[1], AxisRule::Set);
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildSizeRelativeTargets()
{
    points3 = NewPoints3(3);
    Vector3* p = points3->Items();
    p[0] = OwnTransform(this)->get_localScale();
    if (TV::Has(args, "magnitude"))
    {
        const Vector3 factor = TV::Read<Vector3>(args, "magnitude");
        p[1] = Vector3(p[0].x * factor.x, p[0].y * factor.y, p[0].z * factor.z);
    }
    else
        p[1] = AxesApplied(args, p[0], p[0], AxisRule::Multiply);
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildSizeAdditiveTargets()
{
    points3 = NewPoints3(3);
    Vector3* p = points3->Items();
    p[0] = OwnTransform(this)->get_localScale();
    p[1] = TV::Has(args, "magnitude") ? p[0] + TV::Read<Vector3>(args, "magnitude")
                                      : AxesApplied(args, p[0], p[0], AxisRule::Add);
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildTurnTowardTargets()
{
    Transform* transform = OwnTransform(this);
    points3 = NewPoints3(3);
    Vector3* p = points3->Items();
    p[0] = useLocal ? transform->get_localEulerAngles() : transform->get_eulerAngles();
    p[1] = p[0];
    if (TV::Has(args, "orientation"))
        p[1] = EndFromKey(args, "orientation", p[1], [](Transform* t) { return t->get_eulerAngles(); });
    else
        p[1] = AxesApplied(args, p[0], p[1], AxisRule::Set);
    p[1] = ShortestArc(p[0], p[1]);
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildTurnAdditiveTargets()
{
    points3 = NewPoints3(5);
    Vector3* p = points3->Items();
    p[0] = OwnTransform(this)->get_eulerAngles();
    p[1] = TV::Has(args, "magnitude") ? p[0] + TV::Read<Vector3>(args, "magnitude")
                                      : AxesApplied(args, p[0], p[0], AxisRule::Add);
    p[3] = p[0];
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildTurnRelativeTargets()
{
    points3 = NewPoints3(4);
    Vector3* p = points3->Items();
    p[0] = OwnTransform(this)->get_eulerAngles();
    p[1] = TV::Has(args, "magnitude") ? p[0] + TV::Read<Vector3>(args, "magnitude") * kDegreesPerTurn
                                      : AxesApplied(args, p[0], p[0], AxisRule::AddTurns);
    p[3] = p[0];
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildJitterLocationTargets()
{
    Transform* transform = OwnTransform(this);
    points3 = NewPoints3(4);
    points3->Items()[0] = transform->get_position();
    points3->Items()[1] = Amplitude(args);
    points3->Items()[3] = transform->get_eulerAngles();
}

void ObjectTween::BuildJitterSizeTargets()
{
    points3 = NewPoints3(3);
    points3->Items()[0] = OwnTransform(this)->get_localScale();
    points3->Items()[1] = Amplitude(args);
}

void ObjectTween::BuildJitterOrientationTargets()
{
    points3 = NewPoints3(3);
    points3->Items()[0] = OwnTransform(this)->get_eulerAngles();
    points3->Items()[1] = Amplitude(args);
}

void ObjectTween::BuildRecoilLocationTargets()
{
    Transform* transform = OwnTransform(this);
    points3 = NewPoints3(5);
    points3->Items()[0] = transform->get_position();
    points3->Items()[1] = Amplitude(args);
    points3->Items()[3] = Vector3(0.0f, 0.0f, 0.0f);
    points3->Items()[4] = transform->get_eulerAngles();
}

void ObjectTween::BuildRecoilOrientationTargets()
{
    points3 = NewPoints3(4);
    points3->Items()[0] = OwnTransform(this)->get_eulerAngles();
    points3->Items()[1] = Amplitude(args);
    points3->Items()[3] = Vector3(0.0f, 0.0f, 0.0f);
}

void ObjectTween::BuildRecoilSizeTargets()
{
    points3 = NewPoints3(3);
    points3->Items()[0] = OwnTransform(this)->get_localScale();
    points3->Items()[1] = Amplitude(args);
}

void ObjectTween::BuildFaceTargets()
{
    Transform* transform = OwnTransform(this);
    points3 = NewPoints3(3);
    Vector3* p = points3->Items();
    p[0] = transform->get_eulerAngles();
    if (TV::Has(args, "facetarget"))
    {
        tressel::Object* up = TV::Has(args, "upvector") ? TV::Get(args, "upvector") : nullptr;
        const Vector3 upVector = TV::Holds<Vector3>(up) ? TV::Unboxed<Vector3>(up) : TweenDefaults::upVector;
        tressel::Object* faced = TV::Get(args, "facetarget");
        if (Transform* other = ExactTransformOf(faced))
            transform->LookAt(other, upVector);
        else if (TV::Holds<Vector3>(faced))
            transform->LookAt(TV::Unboxed<Vector3>(faced), upVector);
    }
    else
    {
        MovraEngine::Debug::LogError(tressel::NewString(kFaceNoTarget));
        Retire();
    }
    p[1] = transform->get_eulerAngles();
    transform->set_eulerAngles(p[0]);
    if (TV::Has(args, "singleaxis"))
    {
        const std::string axis = tressel::StringToUtf8(TV::Referenced<tressel::String>(TV::Get(args, "singleaxis")));
        if (axis == "xaxis")
            p[1] = Vector3(p[1].x, p[0].y, p[0].z);
        else if (axis == "yaxis")
            p[1] = Vector3(p[0].x, p[1].y, p[0].z);
        else if (axis == "zaxis")
            p[1] = Vector3(p[0].x, p[0].y, p[1].z);
    }
    p[1] = ShortestArc(p[0], p[1]);
    TweenPace::Apply(this, PointDistance(p[0], p[1]));
}

void ObjectTween::BuildOneShotTargets()
{
    MovraEngine::Component* source = TV::Has(args, "soundsource") ? TweenAudio::AsSource(TV::Get(args, "soundsource"))
                                                                 : TweenAudio::SourceOf(get_gameObject());
    if (source == nullptr)
        source = TweenAudio::AddSource(get_gameObject());
    if (source == nullptr)
        tressel::RaiseNullReferenceEmpty();
    audioSource = source;
    if (!TV::Has(args, "soundclip"))
        tressel::RaiseNullReference("The one-shot table has no soundclip.");
    MovraEngine::Object* clip = TweenAudio::AsClip(TV::Get(args, "soundclip"));
    TweenAudio::SetClip(source, clip);
    if (TV::Has(args, "soundpitch"))
        TweenAudio::SetPitch(source, TV::Read<float>(args, "soundpitch"));
    if (TV::Has(args, "soundvolume"))
        TweenAudio::SetVolume(source, TV::Read<float>(args, "soundvolume"));
    duration = TweenAudio::ClipLength(clip) / TweenAudio::Pitch(source);
}
} // namespace Game
