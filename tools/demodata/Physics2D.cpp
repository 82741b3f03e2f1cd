// 2D colliders, rigid bodies, joints and materials:
//   gameobject ... components=...,BoxCollider2D|CircleCollider2D|EdgeCollider2D|PolygonCollider2D
//       [collider2d="size:w,h;center:x,y;radius:r;points:x,y/x,y/...;paths:x,y/x,y/...|x,y/...;
//       trigger:0|1;material:<PhysicsMaterial2D>"]
//   gameobject ... components=...,Rigidbody2D [rigidbody2d="mass:m;linearDrag:d;angularDrag:d;
//       gravityScale:g;fixedAngle:0|1;kinematic:0|1;interpolate:0..2;sleeping:0..2;collision:0|1"]
//   gameobject ... components=...,Rigidbody2D,HingeJoint2D|SliderJoint2D|DistanceJoint2D|SpringJoint2D|WheelJoint2D
//       [joint2d="connected:<GameObject>;collide:0|1;anchor:x,y;connectedAnchor:x,y;distance:d;maxDistanceOnly:0|1;
//       limits:low,high;useLimits:0|1;motor:speed,force;useMotor:0|1;angle:a;frequency:f;dampingRatio:r"]
//   PhysicsMaterial2D name=<name> [friction=f] [bounciness=b]
// The connected game object comes earlier in the same file.
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "tools/demodata/ColliderValues.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// "x,y/x,y/..." as points; false when a pair does not parse.
bool ParsePointList(const std::string& text, std::vector<Vector2f>& points)
{
    // Old contents go first, so a caller's vector never mixes two lists. On failure the vector may
    // still hold the pairs read before the bad one, so callers use it only after a true result.
    points.clear();
    size_t start = 0;
    // Each turn takes the text up to the next '/' or, failing that, to the end. For "1,2/3,4" the
    // slash is at index 3, so the first pair is "1,2", start becomes 4, and "3,4" ends the loop.
    // The test is <= so that empty text, or text ending in '/', still gives ParseReals one last
    // empty pair instead of dropping it silently.
    while (start <= text.size())
    {
        const size_t end = text.find('/', start);
        const std::string pair = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        float v[2] = {0, 0};
        if (!ParseReals(pair, 2, v))
            return false;
        points.emplace_back(v[0], v[1]);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return !points.empty();
}

// Applies the collider2d= entries one by one, in the order SplitEntries returns them. The first
// bad entry ends the work with false, and entries before it have already been set on the collider.
bool ApplyCollider2D(GameObjectLine& line)
{
    // The lookup goes by the base class, so one field name serves the box, circle, edge and
    // polygon colliders alike.
    auto* collider = dynamic_cast<Collider2D*>(line.gameObject.FindComponentDerived(Collider2D::kClassId));
    if (collider == nullptr)
        return Fail(line.lineNumber, "collider2d= needs a 2D collider component");
    for (const auto& entry : SplitEntries(line.fields["collider2d"]))
    {
        const std::string& key = entry.first;
        // Which keys make sense depends on the concrete class. A null pointer here means the
        // collider is not of that class, and the branches below use that to refuse a key that does
        // not fit.
        auto* box = dynamic_cast<BoxCollider2D*>(collider);
        auto* circle = dynamic_cast<CircleCollider2D*>(collider);
        auto* edge = dynamic_cast<EdgeCollider2D*>(collider);
        auto* polygon = dynamic_cast<PolygonCollider2D*>(collider);
        // Both keys take an x,y pair, so they share the parsing. A box accepts either one, while a
        // circle accepts only center, so size on a circle ends in the "does not fit" message.
        if (key == "size" || key == "center")
        {
            float v[2] = {0, 0};
            if (!ParseReals(entry.second, 2, v))
                return Fail(line.lineNumber, "collider2d " + key + " needs x,y");
            if (box != nullptr)
                key == "size" ? box->SetSize(Vector2f(v[0], v[1])) : box->SetCenter(Vector2f(v[0], v[1]));
            else if (circle != nullptr && key == "center")
                circle->SetCenter(Vector2f(v[0], v[1]));
            else
                return Fail(line.lineNumber, "collider2d " + key + " does not fit a " + collider->GetClassName());
        }
        else if (key == "radius")
        {
            float radius = 0;
            if (circle == nullptr || !ParseReal(entry.second, radius))
                return Fail(line.lineNumber, "collider2d radius needs a number on a CircleCollider2D");
            circle->SetRadius(radius);
        }
        else if (key == "points")
        {
            std::vector<Vector2f> points;
            // The order of these tests matters: SetPoints runs only with an edge collider present
            // and a list that parsed. Its own refusal is reported with the same message as a parse
            // error.
            if (edge == nullptr || !ParsePointList(entry.second, points) ||
                !edge->SetPoints(points.data(), static_cast<int>(points.size())))
                return Fail(line.lineNumber, "collider2d points needs x,y/x,y/... (two or more) on an EdgeCollider2D");
        }
        else if (key == "paths")
        {
            if (polygon == nullptr)
                return Fail(line.lineNumber, "collider2d paths fits a PolygonCollider2D");
            std::vector<std::vector<Vector2f>> paths;
            size_t start = 0;
            // The outer split on '|' works like the split on '/' in ParsePointList. For
            // "0,0/1,0/0,1|2,2/3,2/2,3" the bar is at index 11, so the first path is the 11
            // characters before it, start becomes 12, and the result is two paths of three points
            // each.
            while (start <= entry.second.size())
            {
                const size_t end = entry.second.find('|', start);
                std::vector<Vector2f> points;
                // When no '|' is left, end is npos, and as a substr length that means the rest of
                // the text.
                if (!ParsePointList(entry.second.substr(start, end == std::string::npos ? end : end - start), points))
                    return Fail(line.lineNumber, "collider2d paths needs x,y/x,y/... per path, paths split by |");
                paths.push_back(points);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            // The paths are handed over together after the last one has parsed, so a malformed
            // path leaves the polygon's shape as it was.
            polygon->SetPaths(paths);
        }
        else if (key == "trigger")
        {
            if (!ApplyColliderTrigger(*collider, entry.second, "collider2d", line.lineNumber))
                return false;
        }
        else if (key == "material")
        {
            // The material is passed on by name along with the setter that will take it. This
            // branch does not look the name up, so it cannot report an unknown one itself.
            DeferColliderMaterial<PhysicsMaterial2D>(line.builder, collider, &Collider2D::SetMaterialReference,
                                                     entry.second, "PhysicsMaterial2D", line.lineNumber);
        }
        else
        {
            return Fail(line.lineNumber, "unknown collider2d value " + key);
        }
    }
    return true;
}

bool ApplyRigidbody2D(GameObjectLine& line)
{
    auto* body = dynamic_cast<Rigidbody2D*>(line.gameObject.FindComponentExact(Rigidbody2D::kClassId));
    if (body == nullptr)
        return Fail(line.lineNumber, "rigidbody2d= needs a Rigidbody2D component");
    for (const auto& entry : SplitEntries(line.fields["rigidbody2d"]))
    {
        const std::string& key = entry.first;
        float value = 0.0f;
        // Every value is read as a number before its key is looked at, flags included. An unknown
        // key with a non-numeric value is therefore reported as needing a number, not as unknown.
        if (!ParseReal(entry.second, value))
            return Fail(line.lineNumber, "rigidbody2d " + key + " needs a number");
        // Flags and modes are tested on this truncated value, so "1" and "1.0" mean the same here.
        const int whole = static_cast<int>(value);
        // Range tests are part of the branch conditions. With interpolate:3, whole is 3, the
        // interpolate branch does not match, no later one does either, and the final else reports
        // it. Mass, drag and gravity scale are passed on without a range test here.
        if (key == "mass")
            body->SetMass(value);
        else if (key == "linearDrag")
            body->SetLinearDrag(value);
        else if (key == "angularDrag")
            body->SetAngularDrag(value);
        else if (key == "gravityScale")
            body->SetGravityScale(value);
        else if (key == "fixedAngle" && (whole == 0 || whole == 1))
            body->SetFixedAngle(whole == 1);
        else if (key == "kinematic" && (whole == 0 || whole == 1))
            body->SetIsKinematic(whole == 1);
        else if (key == "interpolate" && whole >= 0 && whole <= 2)
            body->SetInterpolation(whole);
        else if (key == "sleeping" && whole >= 0 && whole <= 2)
            body->SetSleepingMode(whole);
        else if (key == "collision" && (whole == 0 || whole == 1))
            body->SetCollisionDetection(whole);
        else
            return Fail(line.lineNumber, "unknown or out-of-range rigidbody2d value " + key);
    }
    return true;
}

bool ApplyJoint2D(GameObjectLine& line)
{
    // Searching by the shared base class finds whichever kind of anchored joint the object has;
    // the casts below then tell the kinds apart.
    auto* joint = dynamic_cast<AnchoredJoint2D*>(line.gameObject.FindComponentDerived(AnchoredJoint2D::kClassId));
    if (joint == nullptr)
        return Fail(line.lineNumber, "joint2d= needs a 2D joint component");
    auto* hinge = dynamic_cast<HingeJoint2D*>(joint);
    auto* slider = dynamic_cast<SliderJoint2D*>(joint);
    auto* distance = dynamic_cast<DistanceJoint2D*>(joint);
    auto* spring = dynamic_cast<SpringJoint2D*>(joint);
    auto* wheel = dynamic_cast<WheelJoint2D*>(joint);
    for (const auto& entry : SplitEntries(line.fields["joint2d"]))
    {
        const std::string& key = entry.first;
        float v[2] = {0, 0};
        // The value is read in every form up front, and each branch asks for the one it needs.
        // Both parsers write into v, so the pair branches rely on v[0] still holding the first
        // number after the ParseReal call.
        const bool pair = ParseReals(entry.second, 2, v);
        const bool single = ParseReal(entry.second, v[0]);
        // Flags are compared as text, so "1.0" is not accepted here, unlike in rigidbody2d=.
        const bool flag = entry.second == "0" || entry.second == "1";
        // Each branch tests key, value form and joint class together, and any mismatch falls
        // through to the final error. For example, limits:-45,45 sets the angle limits of a hinge
        // or the translation limits of a slider, and is refused on a spring. Where one key serves
        // several classes, the condition ensures that the last pointer in the ?: chain is not null
        // when it is reached. A wheel keeps angle, frequency and dampingRatio in its suspension.
        if (key == "connected")
        {
            const auto target = line.gameObjects.find(entry.second);
            // An unknown name and an object without a Rigidbody2D both give null here, so they
            // share one message. The connected object must already have its body when this line is
            // applied.
            auto* connected = target != line.gameObjects.end()
                                  ? dynamic_cast<Rigidbody2D*>(target->second->FindComponentExact(Rigidbody2D::kClassId))
                                  : nullptr;
            if (connected == nullptr)
                return Fail(line.lineNumber, "joint2d connected needs an earlier game object with a Rigidbody2D");
            joint->SetConnectedRigidBody(connected->GetInstanceID());
        }
        else if (key == "collide" && flag)
            joint->SetCollideConnected(entry.second == "1");
        else if (key == "anchor" && pair)
            joint->SetAnchor(Vector2f(v[0], v[1]));
        else if (key == "connectedAnchor" && pair)
            joint->SetConnectedAnchor(Vector2f(v[0], v[1]));
        else if (key == "distance" && single && (distance != nullptr || spring != nullptr))
            (distance != nullptr ? distance->m_Distance : spring->m_Distance) = v[0];
        else if (key == "maxDistanceOnly" && flag && distance != nullptr)
            distance->m_MaxDistanceOnly = entry.second == "1";
        else if (key == "limits" && pair && hinge != nullptr)
            hinge->m_AngleLimits = JointAngleLimit2D{v[0], v[1]};
        else if (key == "limits" && pair && slider != nullptr)
            slider->m_TranslationLimits = JointTranslationLimits2D{v[0], v[1]};
        else if (key == "useLimits" && flag && (hinge != nullptr || slider != nullptr))
            (hinge != nullptr ? hinge->m_UseLimits : slider->m_UseLimits) = entry.second == "1";
        else if (key == "motor" && pair && (hinge != nullptr || slider != nullptr || wheel != nullptr))
            (hinge != nullptr ? hinge->m_Motor : (slider != nullptr ? slider->m_Motor : wheel->m_Motor)) =
                JointMotor2D{v[0], v[1]};
        else if (key == "useMotor" && flag && (hinge != nullptr || slider != nullptr || wheel != nullptr))
            (hinge != nullptr ? hinge->m_UseMotor : (slider != nullptr ? slider->m_UseMotor : wheel->m_UseMotor)) =
                entry.second == "1";
        else if (key == "angle" && single && (slider != nullptr || wheel != nullptr))
            (slider != nullptr ? slider->m_Angle : wheel->m_Suspension.m_Angle) = v[0];
        else if (key == "frequency" && single && (spring != nullptr || wheel != nullptr))
            (spring != nullptr ? spring->m_Frequency : wheel->m_Suspension.m_Frequency) = v[0];
        else if (key == "dampingRatio" && single && (spring != nullptr || wheel != nullptr))
            (spring != nullptr ? spring->m_DampingRatio : wheel->m_Suspension.m_DampingRatio) = v[0];
        else
            return Fail(line.lineNumber, "unknown or malformed joint2d value " + key + " for a " + joint->GetClassName());
    }
    // Many branches above write joint members directly, without a setter, so the check runs once
    // after all entries are in. It is not reached when an entry fails.
    joint->CheckConsistency();
    return true;
}

FieldResult ApplyPhysicsMaterial2DField(ObjectLine& line, const std::string& key, const std::string& value)
{
    // The cast is unchecked and relies on the registration below, which ties this function to
    // PhysicsMaterial2D.
    auto& material = static_cast<PhysicsMaterial2D&>(line.object);
    // The key selects the member that ParseReal then fills in place. A null pointer means the key
    // belongs to neither, which is answered with kNotMine rather than an error.
    float* scalar = key == "friction" ? &material.friction : key == "bounciness" ? &material.bounciness : nullptr;
    if (scalar == nullptr)
        return FieldResult::kNotMine;
    return ParseReal(value, *scalar) ? FieldResult::kApplied : Refuse(line.lineNumber, key + " needs a number");
}

// Initializing this constant is what makes the field names and the material kind known; nothing
// here reads its value. The calls are joined with &&, so one that returns false keeps those after
// it from running.
[[maybe_unused]] const bool s_Physics2DRegistered =
    RegisterGameObjectFields({"collider2d"}, GameObjectStage::kPlaced, ApplyCollider2D) &&
    RegisterGameObjectFields({"rigidbody2d"}, GameObjectStage::kPlaced, ApplyRigidbody2D) &&
    RegisterGameObjectFields({"joint2d"}, GameObjectStage::kPlaced, ApplyJoint2D) &&
    RegisterObjectKind<PhysicsMaterial2D>(ApplyPhysicsMaterial2DField);
} // namespace
} // namespace demodata
