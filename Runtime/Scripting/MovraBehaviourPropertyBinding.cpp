/*
 * Lets an animation curve switch a behaviour on and off, turning the curve's float into the
 * enabled flag and back through a replaceable pair of accessor functions. ParseAttribute claims
 * the attribute name; the get and set methods then work from the bound object alone. One shared
 * binding object is created by RegisterMovraBehaviourBinding and handed to the registrar, so the
 * registrar has to be installed before that call.
 */
#include "Runtime/Scripting/MovraBehaviourPropertyBinding.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Scene/Behaviour.h"

namespace
{
// The behaviour's own flag; tests put stand-ins in its place.
const BehaviourEnabledAccess kBehaviourFlag = {
    [](Object* behaviour) { return static_cast<Behaviour*>(behaviour)->GetEnabled(); },
    [](Object* behaviour, bool enabled) { static_cast<Behaviour*>(behaviour)->SetEnabled(enabled); }};
const BehaviourEnabledAccess* g_EnabledAccess = &kBehaviourFlag;
AnimationBindingRegistrar g_Registrar = nullptr;
MovraBehaviourPropertyBinding* g_Binding = nullptr;

constexpr int kMovraBehaviourClassId = 114;
// Values within this distance of zero, the limit included, count as off: 0.0005 switches the
// behaviour off, while 0.002 and -1 switch it on.
constexpr float kEnabledThreshold = 0.001f;
} // namespace

float MovraBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    if (g_EnabledAccess == nullptr || bound.targetObject == nullptr)
        return 0.0f;
    return g_EnabledAccess->getEnabled(bound.targetObject) ? 1.0f : 0.0f;
}

void MovraBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (g_EnabledAccess == nullptr || bound.targetObject == nullptr)
        return;
    // NaN compares false both ways, so it switches the behaviour off.
    bool enabled = value > kEnabledThreshold || value < -kEnabledThreshold;
    g_EnabledAccess->setEnabled(bound.targetObject, enabled);
}

bool MovraBehaviourPropertyBinding::ParseAttribute(const std::string& attribute, bool pptrCurve,
                                                   GenericBinding& binding) const
{
    if (attribute != "m_Enabled" || pptrCurve)
        return false;
    binding.attribute = 0; // the enabled flag is the only property; the attribute is not looked at
    return true;
}

void SetBehaviourEnabledAccess(const BehaviourEnabledAccess* access)
{
    g_EnabledAccess = access != nullptr ? access : &kBehaviourFlag;
}

void SetAnimationBindingRegistrar(AnimationBindingRegistrar registrar) { g_Registrar = registrar; }

void RegisterMovraBehaviourBinding()
{
    // A repeated call keeps the existing object and does not reach the registrar, even one
    // installed since the first call.
    if (g_Binding != nullptr)
        return;
    g_Binding = new MovraBehaviourPropertyBinding();
    if (g_Registrar != nullptr)
        g_Registrar(kMovraBehaviourClassId, kMovraBehaviourBindingTypeIndex, g_Binding);
}

void UnregisterMovraBehaviourBinding()
{
    delete g_Binding;
    g_Binding = nullptr;
}

MovraBehaviourPropertyBinding* GetMovraBehaviourBinding() { return g_Binding; }
