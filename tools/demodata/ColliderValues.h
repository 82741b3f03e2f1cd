#pragma once
// The collider values that 3D and 2D colliders read alike: "trigger" and "material".
#include <cstdint>
#include <string>

#include "tools/demodata/DemoDataBuilder.h"

namespace demodata
{
// "trigger:0|1" sets the collider's trigger flag; `kind` names the line in the message.
template <class ColliderType>
bool ApplyColliderTrigger(ColliderType& collider, const std::string& value, const std::string& kind, int lineNumber)
{
    if (value != "0" && value != "1")
        return Fail(lineNumber, kind + " trigger is 0 or 1");
    collider.SetIsTrigger(value == "1");
    return true;
}

// "material:<name>" names a material of the description; it is looked up once the whole
// description is read (a later line may make it) and given to the collider by instance ID.
// `materialClass` names the material's class in the message.
template <class Material, class ColliderType>
void DeferColliderMaterial(Builder& builder, ColliderType* collider, void (ColliderType::*setMaterial)(int32_t),
                           const std::string& name, const char* materialClass, int lineNumber)
{
    builder.Defer([&builder, collider, setMaterial, name, materialClass, lineNumber] {
        Material* material = FindNamed<Material>(builder, name);
        if (material == nullptr)
            return Fail(lineNumber, std::string("no ") + materialClass + " named " + name);
        (collider->*setMaterial)(material->GetInstanceID());
        return true;
    });
}
} // namespace demodata
