#pragma once
// The animation binding of a script behaviour's "m_Enabled" property (class ID 114),
// so that clips can switch scripts on and off. The binding interface and its registry
// belong to the animation module, which installs its registrar; the behaviour code
// installs the accessors of the enabled flag.
#include <string>

#include "Runtime/Animation/AnimationBinding.h"

class MovraBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool ParseAttribute(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    int ResolveTarget(Object&, const GenericBinding&, BoundCurve&) const override { return kBoundValueType; }
    std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return std::string(); }
    std::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return std::string(); }

    enum
    {
        kBoundValueType = 100001,
    };
};

// Reads and sets a behaviour's enabled flag (setting joins or leaves its update manager).
struct BehaviourEnabledAccess
{
    bool (*getEnabled)(Object* behaviour);
    void (*setEnabled)(Object* behaviour, bool enabled);
};
// The behaviour's own flag unless replaced; null puts it back.
void SetBehaviourEnabledAccess(const BehaviourEnabledAccess* access);

// Registers a binding for a class ID under a binding type index.
typedef void (*AnimationBindingRegistrar)(int classID, int bindingTypeIndex, IAnimationBinding* binding);
void SetAnimationBindingRegistrar(AnimationBindingRegistrar registrar);

constexpr int kMovraBehaviourBindingTypeIndex = 24;

// Called when the behaviour class is initialised and cleaned up.
void RegisterMovraBehaviourBinding();
void UnregisterMovraBehaviourBinding();
MovraBehaviourPropertyBinding* GetMovraBehaviourBinding();
