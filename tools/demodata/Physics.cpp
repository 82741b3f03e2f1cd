// Colliders and physic materials:
//   gameobject ... components=...,BoxCollider|SphereCollider|CapsuleCollider
//       [physics="size:x,y,z;center:x,y,z;radius:r;height:h;direction:0..2;trigger:0|1;material:<PhysicMaterial>"]
//   PhysicMaterial name=<name> [dynamicFriction=f] [staticFriction=f] [bounciness=f]
//       [frictionCombine=n] [bounceCombine=n] [frictionDirection2=x,y,z] [dynamicFriction2=f] [staticFriction2=f]
// Rigid bodies and constant forces:
//   gameobject ... components=...,Rigidbody [rigidbody="mass:m;drag:d;angularDrag:d;gravity:0|1;
//       kinematic:0|1;interpolate:0..2;constraints:n;collision:0..2"]
//   gameobject ... components=...,Rigidbody,ConstantForce [constantforce="force:x,y,z;relativeForce:x,y,z;
//       torque:x,y,z;relativeTorque:x,y,z"]
// Joints, on a game object with a Rigidbody (the connected body names an earlier game object;
// none ties the joint to the world):
//   gameobject ... components=...,Rigidbody,FixedJoint|HingeJoint|SpringJoint|CharacterJoint
//       [joint="connected:<name>;anchor:x,y,z;axis:x,y,z;breakForce:f;breakTorque:f;
//       limits:min,max;motor:speed,force;spring:spring,damper,target;distance:min,max;
//       twist:low,high;swing:swing1,swing2"] (limits, motor and spring switch themselves on)
// Wheels, under a game object with a Rigidbody (sizes in the wheel's local units):
//   gameobject ... components=WheelCollider [wheel="radius:r;travel:t;spring:spring,damper,target;
//       center:x,y,z;mass:m"]
// Character controllers (sizes before the object's scale):
//   gameobject ... components=...,CharacterController [controller="radius:r;height:h;stepOffset:s;
//       slopeLimit:degrees;center:x,y,z"]
// Interactive cloth, drawn by a ClothRenderer: a grid of columns x rows vertices, width x height
// in the object's XY plane hanging down from its origin and facing -z, pinned to the colliders of
// earlier game objects:
//   gameobject ... components=InteractiveCloth,ClothRenderer cloth="grid:columns,rows;size:w,h;
//       pinnedTo:<name>/...;thickness:t;bending:b;damping:d;external:x,y,z;random:x,y,z"
// Skinned cloth over the SkinnedMeshRenderer of the same game object: the welded vertices below
// height h (the mesh's own y) may stray up to d, fading to 0 at h; the others are pinned:
//   gameobject ... components=SkinnedMeshRenderer,SkinnedCloth mesh=<Mesh> skinnedcloth="hem:h,d;
//       random:x,y,z;external:x,y,z"
// ("collider" is the older particle collider's key.) A collider without physics= keeps what it
// fitted to the object's mesh when it was added.
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/WeldVertices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "tools/demodata/ColliderValues.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Matches by base class, so a box, sphere, capsule or other Collider will do, and the callers
// narrow the type with their own casts. Gives null when the object has no collider. With several
// colliders on one object, physics= reaches only the one returned here.
Collider* FirstCollider(GameObject& gameObject)
{
    return dynamic_cast<Collider*>(gameObject.FindComponentDerived(Collider::kClassId));
}

// Handles the two vector values. A box takes both; a sphere or capsule takes only "center", so
// "size" on them runs through to the failure at the end. The box branch treats every key other
// than "size" as the centre, so the caller must pass nothing but these two keys, as
// ApplyPhysicsCollider does.
bool ApplyColliderVector(GameObjectLine& line, Collider& collider, const std::string& key, const Vector3f& v)
{
    if (auto* box = dynamic_cast<BoxCollider*>(&collider))
        key == "size" ? box->SetSize(v) : box->SetCenter(v);
    else if (auto* sphere = dynamic_cast<SphereCollider*>(&collider); sphere != nullptr && key == "center")
        sphere->SetCenter(v);
    else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&collider); capsule != nullptr && key == "center")
        capsule->SetCenter(v);
    else
        return Fail(line.lineNumber, "collider " + key + " does not fit a " + collider.GetClassName());
    return true;
}

// Handles the two plain numbers: a sphere has a radius, a capsule a radius and a height. The type
// is tested together with the key, so "height" on a sphere, or either key on a box, ends in the
// message that names the collider's class.
bool ApplyColliderScalar(GameObjectLine& line, Collider& collider, const std::string& key, float value)
{
    auto* sphere = dynamic_cast<SphereCollider*>(&collider);
    auto* capsule = dynamic_cast<CapsuleCollider*>(&collider);
    if (key == "radius" && sphere != nullptr)
        sphere->SetRadius(value);
    else if (key == "radius" && capsule != nullptr)
        capsule->SetRadius(value);
    else if (key == "height" && capsule != nullptr)
        capsule->SetHeight(value);
    else
        return Fail(line.lineNumber, "collider " + key + " does not fit a " + collider.GetClassName());
    return true;
}

// Sorts the entries by the shape of their value: vectors and plain numbers go to the two helpers
// above, which check that the collider's type has such a value, and the rest is handled here.
// Entries apply in order, and those before a bad one stay applied.
bool ApplyPhysicsCollider(GameObjectLine& line)
{
    Collider* collider = FirstCollider(line.gameObject);
    if (collider == nullptr)
        return Fail(line.lineNumber, "physics= needs a BoxCollider, SphereCollider or CapsuleCollider component");
    for (const auto& entry : SplitEntries(line.fields["physics"]))
    {
        const std::string& key = entry.first;
        if (key == "size" || key == "center")
        {
            float v[3] = {0, 0, 0};
            if (!ParseReals(entry.second, 3, v))
                return Fail(line.lineNumber, "collider " + key + " needs x,y,z");
            // The helper has already reported the mismatch through Fail, so the result is only
            // passed on; a second Fail here would report the same entry twice.
            if (!ApplyColliderVector(line, *collider, key, Vector3f(v[0], v[1], v[2])))
                return false;
        }
        else if (key == "radius" || key == "height")
        {
            float value = 0;
            if (!ParseReal(entry.second, value))
                return Fail(line.lineNumber, "collider " + key + " needs a number");
            if (!ApplyColliderScalar(line, *collider, key, value))
                return false;
        }
        else if (key == "direction")
        {
            int32_t direction = 0;
            auto* capsule = dynamic_cast<CapsuleCollider*>(collider);
            // The order of the tests matters: the capsule is known to exist and the number to be
            // parsed before the range is looked at. All the ways to get it wrong share one
            // message, so "direction:1" on a box and "direction:3" on a capsule read alike.
            if (capsule == nullptr || !ParseWholeNumber(entry.second, direction) || direction < 0 || direction > 2)
                return Fail(line.lineNumber, "collider direction is 0, 1 or 2 on a CapsuleCollider");
            capsule->SetStoredDirection(direction);
        }
        else if (key == "trigger")
        {
            if (!ApplyColliderTrigger(*collider, entry.second, "collider", line.lineNumber))
                return false;
        }
        else if (key == "material")
        {
            // The material is passed on by name, together with the setter that will store it and
            // the line number for messages, so nothing is looked up in this function.
            DeferColliderMaterial<PhysicMaterial>(line.builder, collider, &Collider::SetMaterial, entry.second,
                                                  "PhysicMaterial", line.lineNumber);
        }
        else
        {
            return Fail(line.lineNumber, "unknown collider value " + key);
        }
    }
    return true;
}

// Answers in one of three ways: applied, refused with a message, or not a field of this kind. The
// cast is unchecked and relies on the registration at the end, which ties this function to
// PhysicMaterial objects.
FieldResult ApplyPhysicMaterialField(ObjectLine& line, const std::string& key, const std::string& value)
{
    auto& material = static_cast<PhysicMaterial&>(line.object);
    // Picks the member that the key names, so the five plain numbers share one parse below. Null
    // means that the key is none of them and the later tests should have a go.
    float* scalar = key == "dynamicFriction"    ? &material.dynamicFriction
                    : key == "staticFriction"   ? &material.staticFriction
                    : key == "bounciness"       ? &material.bounciness
                    : key == "dynamicFriction2" ? &material.dynamicFriction2
                    : key == "staticFriction2"  ? &material.staticFriction2
                                                : nullptr;
    if (scalar != nullptr)
        return ParseReal(value, *scalar) ? FieldResult::kApplied : Refuse(line.lineNumber, key + " needs a number");
    if (key == "frictionCombine" || key == "bounceCombine")
    {
        // Parsed into a local first, so a mode outside 0 to 3 never reaches the material. The
        // assignment then chooses between the two members by key.
        int32_t mode = 0;
        if (!ParseWholeNumber(value, mode) || mode < 0 || mode > 3)
            return Refuse(line.lineNumber, key + " is 0 (average), 1 (minimum), 2 (multiply) or 3 (maximum)");
        (key == "frictionCombine" ? material.frictionCombine : material.bounceCombine) = mode;
        return FieldResult::kApplied;
    }
    if (key == "frictionDirection2")
    {
        float v[3] = {0, 0, 0};
        if (!ParseReals(value, 3, v))
            return Refuse(line.lineNumber, "frictionDirection2 needs x,y,z");
        material.frictionDirection2 = Vector3f(v[0], v[1], v[2]);
        return FieldResult::kApplied;
    }
    // Not an error at this point: a key such as name= belongs to someone else, so the decision is
    // left to the caller.
    return FieldResult::kNotMine;
}

// Handles the three real-valued settings first and leaves the loop body early for them; whatever
// is left has to be a whole number. Entries apply in the order written, and those before a bad one
// stay applied.
bool ApplyRigidbody(GameObjectLine& line)
{
    auto* body = dynamic_cast<Rigidbody*>(line.gameObject.FindComponentExact(Rigidbody::kClassId));
    if (body == nullptr)
        return Fail(line.lineNumber, "rigidbody= needs a Rigidbody component");
    for (const auto& entry : SplitEntries(line.fields["rigidbody"]))
    {
        const std::string& key = entry.first;
        if (key == "mass" || key == "drag" || key == "angularDrag")
        {
            float value = 0.0f;
            // Written as !(value >= 0) rather than value < 0 so that NaN is refused too, since
            // every ordered comparison with NaN is false.
            if (!ParseReal(entry.second, value) || !(value >= 0.0f))
                return Fail(line.lineNumber, "rigidbody " + key + " needs a number of at least 0");
            key == "mass" ? body->SetMass(value) : (key == "drag" ? body->SetDrag(value) : body->SetAngularDrag(value));
            continue;
        }
        // Parsed before the key is known, so an unknown key with a non-numeric value is reported
        // as needing a whole number, and one with a good number as unknown.
        int value = 0;
        if (!ParseWholeNumber(entry.second, value))
            return Fail(line.lineNumber, "rigidbody " + key + " needs a whole number");
        // Each branch tests the key together with its range, so a known key with a bad value, such
        // as "gravity:2" or "interpolate:3", matches none of them and ends in the shared message.
        // A new setting needs both tests in its condition as well.
        if ((key == "gravity" || key == "kinematic") && (value == 0 || value == 1))
            key == "gravity" ? body->SetUseGravity(value == 1) : body->SetIsKinematic(value == 1);
        else if ((key == "interpolate" || key == "collision") && value >= 0 && value <= 2)
            key == "interpolate" ? body->SetInterpolation(value) : body->SetCollisionDetectionMode(value);
        else if (key == "constraints" && value >= 0 && value <= 0xff)
            body->SetConstraints(value);
        else
            return Fail(line.lineNumber, "unknown or out-of-range rigidbody value " + key);
    }
    return true;
}

// The four settings are all vectors, so each entry is parsed before its name is compared. A
// malformed vector is thus reported ahead of an unknown name. Settings not mentioned are left as
// the component had them.
bool ApplyConstantForce(GameObjectLine& line)
{
    auto* force = dynamic_cast<ConstantForce*>(line.gameObject.FindComponentExact(ConstantForce::kClassId));
    if (force == nullptr)
        return Fail(line.lineNumber, "constantforce= needs a ConstantForce component");
    for (const auto& entry : SplitEntries(line.fields["constantforce"]))
    {
        float f[3] = {0, 0, 0};
        if (!ParseReals(entry.second, 3, f))
            return Fail(line.lineNumber, "constantforce " + entry.first + " needs x,y,z");
        const Vector3f v(f[0], f[1], f[2]);
        if (entry.first == "force")
            force->SetForce(v);
        else if (entry.first == "relativeForce")
            force->SetRelativeForce(v);
        else if (entry.first == "torque")
            force->SetTorque(v);
        else if (entry.first == "relativeTorque")
            force->SetRelativeTorque(v);
        else
            return Fail(line.lineNumber, "unknown constantforce value " + entry.first);
    }
    return true;
}

// Sets radius, travel and mass as plain numbers, and the spring and centre as triples. The triples
// are parsed inside their conditions, so a malformed one falls through to the same message as an
// unknown key.
bool ApplyWheel(GameObjectLine& line)
{
    auto* wheel = dynamic_cast<WheelCollider*>(line.gameObject.FindComponentExact(WheelCollider::kClassId));
    if (wheel == nullptr)
        return Fail(line.lineNumber, "wheel= needs a WheelCollider component");
    for (const auto& entry : SplitEntries(line.fields["wheel"]))
    {
        const std::string& key = entry.first;
        // Shared by the branches: plain numbers use only v[0], triples all three. It is declared
        // inside the loop, so nothing carries over from one entry to the next.
        float v[3] = {0, 0, 0};
        if (key == "radius" || key == "travel" || key == "mass")
        {
            // The negated comparison refuses NaN along with negative numbers. For the spring only
            // the first two numbers must be at least 0; its target may be negative.
            if (!ParseReal(entry.second, v[0]) || !(v[0] >= 0.0f))
                return Fail(line.lineNumber, "wheel " + key + " needs a number of at least 0");
            key == "radius" ? wheel->SetRadius(v[0])
                            : (key == "travel" ? wheel->SetSuspensionDistance(v[0]) : wheel->SetMass(v[0]));
        }
        else if (key == "spring" && ParseReals(entry.second, 3, v) && v[0] >= 0.0f && v[1] >= 0.0f)
            wheel->SetSuspensionSpring(JointSpring{v[0], v[1], v[2]});
        else if (key == "center" && ParseReals(entry.second, 3, v))
            wheel->SetCenter(Vector3f(v[0], v[1], v[2]));
        else
            return Fail(line.lineNumber, "unknown or malformed wheel value " + key);
    }
    return true;
}

// Reads the two numbers of a paired joint value into v, which must have room for at least two
// floats. A failure is reported here, so callers only return false.
bool ApplyJointPair(GameObjectLine& line, const std::string& key, const std::string& text, float* v)
{
    if (!ParseReals(text, 2, v))
        return Fail(line.lineNumber, "joint " + key + " needs two numbers");
    return true;
}

// Some keys work on any joint (connected, anchor, axis and the break values), the others only on
// the joint type that has them. Entries apply in order, and a bad one ends the call with the
// earlier ones kept.
bool ApplyJoint(GameObjectLine& line)
{
    auto* joint = dynamic_cast<Joint*>(line.gameObject.FindComponentDerived(Joint::kClassId));
    if (joint == nullptr)
        return Fail(line.lineNumber, "joint= needs a joint component");
    // At most the cast that fits the joint is set, and a FixedJoint leaves all three null. The
    // branches below test these pointers with the key, so "distance" on a hinge matches none of
    // them and is reported as an unknown joint value.
    auto* hinge = dynamic_cast<HingeJoint*>(joint);
    auto* spring = dynamic_cast<SpringJoint*>(joint);
    auto* character = dynamic_cast<CharacterJoint*>(joint);
    for (const auto& entry : SplitEntries(line.fields["joint"]))
    {
        const std::string& key = entry.first;
        float v[3] = {0, 0, 0};
        if (key == "connected")
        {
            auto found = line.gameObjects.find(entry.second);
            // An unknown name, an empty entry in the map and an object without a Rigidbody all
            // come out as null here, so one check and one message cover them.
            Component* body = found != line.gameObjects.end() && found->second != nullptr
                                  ? found->second->FindComponentExact(Rigidbody::kClassId)
                                  : nullptr;
            if (body == nullptr)
                return Fail(line.lineNumber, "joint connected needs an earlier game object with a Rigidbody");
            // The joint is given the body's instance ID, not a pointer to it.
            joint->SetConnectedBodyReference(body->GetInstanceID());
        }
        else if (key == "anchor" || key == "axis")
        {
            if (!ParseReals(entry.second, 3, v))
                return Fail(line.lineNumber, "joint " + key + " needs x,y,z");
            key == "anchor" ? joint->SetAnchor(Vector3f(v[0], v[1], v[2])) : joint->SetAxis(Vector3f(v[0], v[1], v[2]));
        }
        else if (key == "breakForce" || key == "breakTorque")
        {
            // Unlike mass or drag on a Rigidbody, the break values have no lower bound here; any
            // number that parses is passed on.
            if (!ParseReal(entry.second, v[0]))
                return Fail(line.lineNumber, "joint " + key + " needs a number");
            key == "breakForce" ? joint->SetBreakForce(v[0]) : joint->SetBreakTorque(v[0]);
        }
        else if (hinge != nullptr && (key == "limits" || key == "motor"))
        {
            if (!ApplyJointPair(line, key, entry.second, v))
                return false;
            if (key == "limits")
            {
                // The current limits are read, changed and written back, so members other than min
                // and max keep their values. "limits:-30,45" sets min to -30 and max to 45.
                JointLimits limits = hinge->GetLimits();
                limits.min = v[0];
                limits.max = v[1];
                hinge->SetLimits(limits);
                hinge->SetUseLimits(true);
            }
            else
            {
                // The pair gives the motor's first two members, speed and then force; the third is
                // set to 0. Unlike the limits above, the whole motor is replaced.
                hinge->SetMotor(JointMotor{v[0], v[1], 0});
                hinge->SetUseMotor(true);
            }
        }
        else if (hinge != nullptr && key == "spring")
        {
            if (!ParseReals(entry.second, 3, v))
                return Fail(line.lineNumber, "joint spring needs spring,damper,target");
            // The three numbers go in the order spring, damper, target, the same order as for a
            // wheel's spring. The separate use flag is then set, as it is for limits and motor.
            hinge->SetSpring(JointSpring{v[0], v[1], v[2]});
            hinge->SetUseSpring(true);
        }
        else if (spring != nullptr && key == "distance")
        {
            if (!ApplyJointPair(line, key, entry.second, v))
                return false;
            // Both ends are passed on as written, the smaller first; nothing here swaps or
            // compares them.
            spring->SetMinDistance(v[0]);
            spring->SetMaxDistance(v[1]);
        }
        else if (character != nullptr && (key == "twist" || key == "swing"))
        {
            if (!ApplyJointPair(line, key, entry.second, v))
                return false;
            if (key == "twist")
            {
                // One pair feeds two separate limits: "twist:-20,70" gives the low limit -20 and
                // the high limit 70. Only the first member of each is taken from the text, and the
                // other three are set to 0, replacing what the joint had.
                character->SetLowTwistLimit(SoftJointLimit{v[0], 0, 0, 0});
                character->SetHighTwistLimit(SoftJointLimit{v[1], 0, 0, 0});
            }
            else
            {
                // Built like the twist limits, but the two numbers belong to two different swings
                // and are not the ends of one range.
                character->SetSwing1Limit(SoftJointLimit{v[0], 0, 0, 0});
                character->SetSwing2Limit(SoftJointLimit{v[1], 0, 0, 0});
            }
        }
        else
        {
            return Fail(line.lineNumber, "unknown joint value " + key);
        }
    }
    return true;
}

// The centre is the one vector; every other key needs a number of at least 0. Settings not named
// keep the controller's own values, and entries before a bad one stay applied.
bool ApplyController(GameObjectLine& line)
{
    auto* controller =
        dynamic_cast<CharacterController*>(line.gameObject.FindComponentExact(CharacterController::kClassId));
    if (controller == nullptr)
        return Fail(line.lineNumber, "controller= needs a CharacterController component");
    for (const auto& entry : SplitEntries(line.fields["controller"]))
    {
        const std::string& key = entry.first;
        float v[3] = {0, 0, 0};
        // A centre that does not parse cannot slip into the number branch, because that one
        // excludes the key, so it ends as malformed.
        if (key == "center" && ParseReals(entry.second, 3, v))
            controller->SetCenter(Vector3f(v[0], v[1], v[2]));
        else if (key != "center" && ParseReal(entry.second, v[0]) && v[0] >= 0.0f)
        {
            // The number is already known to be good here, so a name that matches nothing is
            // reported as unknown. An unknown name with a bad number never gets this far and is
            // reported as malformed.
            if (key == "radius")
                controller->SetRadius(v[0]);
            else if (key == "height")
                controller->SetHeight(v[0]);
            else if (key == "stepOffset")
                controller->SetStepOffset(v[0]);
            else if (key == "slopeLimit")
                controller->SetSlopeLimit(v[0]);
            else
                return Fail(line.lineNumber, "unknown controller value " + key);
        }
        else
            return Fail(line.lineNumber, "malformed controller value " + key);
    }
    return true;
}

// The cloth's grid: columns along +x, rows down -y, triangles facing -z.
Mesh* MakeClothGrid(Builder& builder, int columns, int rows, float width, float height, int lineNumber)
{
    // The mesh is handed to the builder with Place before it is filled. Null is returned when
    // either step fails, and ApplyCloth then gives up on the line.
    auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    if (mesh == nullptr || !Place(builder, mesh, {}, lineNumber))
        return nullptr;
    // Filled row by row from the top, so the vertex in column i of row j has index j * columns +
    // i. The triangle loop below depends on this order, and the three arrays must grow together to
    // match vertex for vertex.
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
        {
            // Dividing by one less than the count puts the last column and row exactly on the far
            // edges: 3 columns over a width of 2 give u = 0, 0.5, 1 and x = 0, 1, 2. It needs at
            // least two columns and two rows, or it would divide by zero; ApplyCloth refuses
            // smaller grids.
            const float u = float(i) / float(columns - 1), v = float(j) / float(rows - 1);
            positions.emplace_back(u * width, -v * height, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            // The texture's v runs upwards while the rows run downwards, so it is turned round:
            // the top row gets 1 and the bottom row 0.
            uvs.emplace_back(u, 1.0f - v);
        }
    // The indices are 16 bits wide. A grid at the limit of 65535 vertices ends at index 65534.
    std::vector<uint16_t> indices;
    // Both loops stop one short because they visit the cells between the vertices. Each cell adds
    // two triangles, so there are 6 * (columns - 1) * (rows - 1) indices in total.
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < columns; ++i)
        {
            // The corners of one cell: a is its top left, and adding columns moves one row down.
            // With 3 columns, the cell at i = 1, j = 0 has a = 1, right = 2, down = 4 and across =
            // 5, which gives the triangles 1, 2, 4 and 2, 5, 4.
            const auto a = static_cast<uint16_t>(j * columns + i);
            const auto right = static_cast<uint16_t>(a + 1), down = static_cast<uint16_t>(a + columns),
                       across = static_cast<uint16_t>(a + columns + 1);
            // Both triangles run clockwise when seen from -z, in agreement with the normals above.
            // Swapping two corners of either would turn it to face the other way.
            indices.insert(indices.end(), {a, right, down, right, across, down});
        }
    // Every cloth grid gets the same name. That does not mix them up, because the cloth refers to
    // its mesh by instance ID.
    mesh->SetName("ClothGrid");
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUV(0, uvs.data(), uvs.size());
    mesh->SetIndices(indices.data(), indices.size(), 0);
    return mesh;
}

// Most settings go to the cloth as they are read, but grid and size are only collected, and the
// mesh is built after the loop. They may therefore come in either order, and no mesh is made for a
// line with a bad entry.
bool ApplyCloth(GameObjectLine& line)
{
    auto* cloth = dynamic_cast<InteractiveCloth*>(line.gameObject.FindComponentExact(InteractiveCloth::kClassId));
    if (cloth == nullptr)
        return Fail(line.lineNumber, "cloth= needs an InteractiveCloth component");
    // Zero stands for "no grid given", which is checked after the loop. The size has a usable
    // default of 1 by 1, so only the grid is required.
    int32_t columns = 0, rows = 0;
    float size[2] = {1.0f, 1.0f};
    for (const auto& entry : SplitEntries(line.fields["cloth"]))
    {
        const std::string& key = entry.first;
        float v[3] = {0, 0, 0};
        if (key == "grid")
        {
            const std::vector<std::string> parts = SplitList(entry.second);
            if (parts.size() != 2 || !ParseWholeNumber(parts[0], columns) || !ParseWholeNumber(parts[1], rows) ||
                columns < 2 || rows < 2 || columns * rows > 65535)
                return Fail(line.lineNumber, "cloth grid needs columns,rows of at least 2 (65535 vertices at most)");
        }
        else if (key == "size")
        {
            // The negated comparisons refuse zero, negative sizes and NaN alike; a flat grid would
            // have no area for its triangles.
            if (!ParseReals(entry.second, 2, size) || !(size[0] > 0.0f) || !(size[1] > 0.0f))
                return Fail(line.lineNumber, "cloth size needs a width and a height above 0");
        }
        else if (key == "pinnedTo")
        {
            // The names are collected in a local list, which replaces the cloth's list only once
            // each of them has been found. A second pinnedTo entry therefore replaces the first
            // instead of adding to it.
            std::vector<ClothAttachment> attachments;
            size_t start = 0;
            const std::string& names = entry.second;
            // The comparison includes equality so that an empty last name, as in "A/", is looked
            // up like any other instead of being dropped silently.
            while (start <= names.size())
            {
                // For the last name find gives npos, and min turns that into the end of the text.
                // With "A/B", of length 3, the first pass has end = 1 and start becomes 2; the
                // second has end = 3 and start becomes 4, which ends the loop.
                const size_t end = std::min(names.find('/', start), names.size());
                const std::string name = names.substr(start, end - start);
                auto found = line.gameObjects.find(name);
                // Any kind of collider will do, since the search goes by the base class. An
                // unknown name and an object without a collider both give null and share the
                // message below.
                Component* collider = found != line.gameObjects.end() && found->second != nullptr
                                          ? found->second->FindComponentDerived(Collider::kClassId)
                                          : nullptr;
                if (collider == nullptr)
                    return Fail(line.lineNumber, "cloth pinnedTo names no earlier game object with a collider: " + name);
                ClothAttachment attachment;
                // Only the collider is set; the attachment's other members keep their defaults.
                attachment.m_Collider = PPtr<Collider>(collider->GetInstanceID());
                attachments.push_back(attachment);
                start = end + 1;
            }
            cloth->GetAttachedColliders() = attachments;
        }
        else if ((key == "external" || key == "random") && ParseReals(entry.second, 3, v))
            key == "external" ? cloth->SetExternalAcceleration(Vector3f(v[0], v[1], v[2]))
                              : cloth->SetRandomAcceleration(Vector3f(v[0], v[1], v[2]));
        else if ((key == "thickness" || key == "bending" || key == "damping") && ParseReal(entry.second, v[0]))
        {
            // The condition above lets only three keys in, so the last branch can only be damping.
            // A fourth key added there would need its own test here.
            if (key == "thickness")
                cloth->SetThickness(v[0]);
            else if (key == "bending")
                cloth->SetBendingStiffness(v[0]);
            else
                cloth->SetDamping(v[0]);
        }
        else
            return Fail(line.lineNumber, "unknown or malformed cloth value " + key);
    }
    // Testing columns alone is enough: a grid entry that was accepted has at least 2 of both, and
    // one that was refused has already ended the function.
    if (columns == 0)
        return Fail(line.lineNumber, "cloth needs grid:columns,rows");
    // The failure is only passed on here, and the cloth is given a mesh only when one was made.
    Mesh* mesh = MakeClothGrid(line.builder, columns, rows, size[0], size[1], line.lineNumber);
    if (mesh == nullptr)
        return false;
    cloth->SetMesh(mesh->GetInstanceID());
    return true;
}

// Works in two steps. The accelerations are set at once, while the hem is kept in locals and
// turned into a limit for each vertex by deferred work, because the mesh may not be available yet.
bool ApplySkinnedCloth(GameObjectLine& line)
{
    auto* cloth = dynamic_cast<SkinnedCloth*>(line.gameObject.FindComponentExact(SkinnedCloth::kClassId));
    if (cloth == nullptr)
        return Fail(line.lineNumber, "skinnedcloth= needs a SkinnedCloth component");
    // Without a hem entry both stay 0, and the deferred step then gives every vertex a distance of
    // 0, so the whole cloth is pinned.
    float hem[2] = {0.0f, 0.0f};
    for (const auto& entry : SplitEntries(line.fields["skinnedcloth"]))
    {
        float v[3] = {0, 0, 0};
        // A good hem needs nothing more in this loop. A malformed one goes on to the next test,
        // which does not know the key, and so ends in the failure message.
        if (entry.first == "hem" && ParseReals(entry.second, 2, hem) && hem[0] > 0.0f && hem[1] >= 0.0f)
            continue;
        if ((entry.first == "external" || entry.first == "random") && ParseReals(entry.second, 3, v))
            entry.first == "external" ? cloth->SetExternalAcceleration(Vector3f(v[0], v[1], v[2]))
                                      : cloth->SetRandomAcceleration(Vector3f(v[0], v[1], v[2]));
        else
            return Fail(line.lineNumber, "unknown or malformed skinnedcloth value " + entry.first);
    }
    // The coefficients follow the cloth's welded vertices: known once the mesh is.
    const std::string meshName = line.fields.count("mesh") ? line.fields["mesh"] : std::string();
    // The values needed later are taken out of the line here, because the deferred function must
    // not rely on the line itself. Capturing builder by reference binds to the Builder object, not
    // to this local name, so it stays valid after the return for as long as the Builder lives.
    Builder& builder = line.builder;
    const int lineNumber = line.lineNumber;
    const float height = hem[0], distance = hem[1];
    builder.Defer([&builder, cloth, meshName, lineNumber, height, distance]() {
        Mesh* mesh = FindNamed<Mesh>(builder, meshName);
        if (mesh == nullptr)
            return Fail(lineNumber, "skinnedcloth needs mesh= naming a Mesh object, not " + meshName);
        // A copy of the vertices, so the welding below changes this list and leaves the mesh as it
        // is.
        std::vector<Vector3f> positions = mesh->GetVertices();
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        std::vector<uint16_t> indices(triangles.begin(), triangles.end());
        std::vector<int> remap;
        // After this, positions holds the welded vertices, and its size decides how many
        // coefficients there are. The indices and the remap table are needed for the call but not
        // used afterwards.
        WeldVertices(positions, indices, remap);
        // A reference, so the cloth's own list is changed in place. Assigning drops what was there
        // and gives each welded vertex one default entry, of which only maxDistance is then set.
        std::vector<ClothConstrainCoefficients>& coefficients = cloth->GetCoefficients();
        coefficients.assign(positions.size(), ClothConstrainCoefficients());
        // The distance falls off in a straight line up to the hem's height. With height 2 and
        // distance 0.5, a vertex at y = 0 gets 0.5 * 2 / 2 = 0.5, one at y = 1 gets 0.25, and at y
        // = 2 or above it is 0. Testing height > 0 first also keeps the division away from zero
        // when no hem was given.
        for (size_t i = 0; i < positions.size(); ++i)
            coefficients[i].maxDistance =
                height > 0.0f && positions[i].y < height ? distance * (height - positions[i].y) / height : 0.0f;
        return true;
    });
    return true;
}

// The registrations run from left to right during static initialisation, and one returning false
// would stop those after it. The last one differs in kind: it registers PhysicMaterial as an
// object of its own with a handler for single fields, while the others attach a handler to a key
// of a game object's line.
[[maybe_unused]] const bool s_PhysicsRegistered =
    RegisterGameObjectFields({"physics"}, GameObjectStage::kPlaced, ApplyPhysicsCollider) &&
    RegisterGameObjectFields({"rigidbody"}, GameObjectStage::kPlaced, ApplyRigidbody) &&
    RegisterGameObjectFields({"constantforce"}, GameObjectStage::kPlaced, ApplyConstantForce) &&
    RegisterGameObjectFields({"joint"}, GameObjectStage::kPlaced, ApplyJoint) &&
    RegisterGameObjectFields({"wheel"}, GameObjectStage::kPlaced, ApplyWheel) &&
    RegisterGameObjectFields({"controller"}, GameObjectStage::kPlaced, ApplyController) &&
    RegisterGameObjectFields({"cloth"}, GameObjectStage::kPlaced, ApplyCloth) &&
    RegisterGameObjectFields({"skinnedcloth"}, GameObjectStage::kPlaced, ApplySkinnedCloth) &&
    RegisterObjectKind<PhysicMaterial>(ApplyPhysicMaterialField);
} // namespace
} // namespace demodata
