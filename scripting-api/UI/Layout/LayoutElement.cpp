/*
 * Lets a component state sizes by hand and works out, for a rect transform, which of the stated
 * sizes count. The setters store a value and, if it changed, ask for a layout rebuild, whose
 * groups read the sizes back through the queries. A query gathers the size providers on the rect's
 * object, drops those switched off and picks per property, by priority first and by size second. A
 * negative number means "not specified": the constructor fills the size fields with it and the
 * queries pass over it. Static objects at the top register the types with the scripting runtime.
 */
#include "scripting-api/UI/Layout/LayoutElement.h"

#include <limits>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The quoted names are what gets registered, and they can differ from the C++ members:
// m_IgnoreLayout is held in excludeFromLayout. Renaming a member is harmless, while changing a
// string changes the name that scripts and serialized data refer to.
ClassDef<LayoutElement, UIComponentBase> s_LayoutElement(kUIImageName, kUINamespace, "LayoutElement",
                                                         [](ClassBuilder<LayoutElement>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Layout/Layout Element", 140);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>());
    // LayoutQuery searches for the first interface and a group's child collection for the second,
    // so an element registered without one of them would drop out of that search.
    c.Implements<LayoutSizeProvider>();
    c.Implements<LayoutExemption>();
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    c.Field("m_IgnoreLayout", &LayoutElement::excludeFromLayout, kPrivate).Attribute<SerializeField>();
    c.Field("m_MinWidth", &LayoutElement::minWidth, kPrivate).Attribute<SerializeField>();
    c.Field("m_MinHeight", &LayoutElement::minHeight, kPrivate).Attribute<SerializeField>();
    c.Field("m_PreferredWidth", &LayoutElement::preferredWidth, kPrivate).Attribute<SerializeField>();
    c.Field("m_PreferredHeight", &LayoutElement::preferredHeight, kPrivate).Attribute<SerializeField>();
    c.Field("m_FlexibleWidth", &LayoutElement::flexibleWidth, kPrivate).Attribute<SerializeField>();
    c.Field("m_FlexibleHeight", &LayoutElement::flexibleHeight, kPrivate).Attribute<SerializeField>();
    c.Constructor<&LayoutElement::Construct>();
    c.Method<&LayoutElement::get_excludeFromLayout>("get_excludeFromLayout");
    c.Method<&LayoutElement::set_excludeFromLayout>("set_excludeFromLayout");
    c.Method<&LayoutElement::get_minWidth>("get_minWidth");
    c.Method<&LayoutElement::set_minWidth>("set_minWidth");
    c.Method<&LayoutElement::get_minHeight>("get_minHeight");
    c.Method<&LayoutElement::set_minHeight>("set_minHeight");
    c.Method<&LayoutElement::get_preferredWidth>("get_preferredWidth");
    c.Method<&LayoutElement::set_preferredWidth>("set_preferredWidth");
    c.Method<&LayoutElement::get_preferredHeight>("get_preferredHeight");
    c.Method<&LayoutElement::set_preferredHeight>("set_preferredHeight");
    c.Method<&LayoutElement::get_flexibleWidth>("get_flexibleWidth");
    c.Method<&LayoutElement::set_flexibleWidth>("set_flexibleWidth");
    c.Method<&LayoutElement::get_flexibleHeight>("get_flexibleHeight");
    c.Method<&LayoutElement::set_flexibleHeight>("set_flexibleHeight");
    c.Method<&LayoutElement::get_sizePriority>("get_sizePriority");
    c.Method<&LayoutElement::ComputeHorizontalInput>("ComputeHorizontalInput");
    c.Method<&LayoutElement::ComputeVerticalInput>("ComputeVerticalInput");
    c.Virtual<&LayoutElement::OnEnable>("OnEnable");
    c.Virtual<&LayoutElement::OnDisable>("OnDisable");
    // Both parent callbacks mark the layout dirty, so a rebuild is requested before a move as well
    // as after it.
    c.Virtual<&LayoutElement::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged");
    c.Virtual<&LayoutElement::OnTransformParentChanged>("OnTransformParentChanged");
    c.Virtual<&LayoutElement::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties");
});

// The property a script's query names; its members are the query kinds.
ClassDef<LayoutProperty> s_LayoutProperty(kUIImageName, kUINamespace, "LayoutProperty",
                                          [](ClassBuilder<LayoutProperty>& c) {
    c.EnumMember("MinWidth", LayoutProperty::MinWidth);
    c.EnumMember("PreferredWidth", LayoutProperty::PreferredWidth);
    c.EnumMember("FlexibleWidth", LayoutProperty::FlexibleWidth);
    c.EnumMember("MinHeight", LayoutProperty::MinHeight);
    c.EnumMember("PreferredHeight", LayoutProperty::PreferredHeight);
    c.EnumMember("FlexibleHeight", LayoutProperty::FlexibleHeight);
});

// Abstract and sealed together mean the type can be neither created nor derived from: it just
// holds static functions. AxisSizes is not registered, so it serves native callers such as the
// layout groups.
ClassDef<LayoutQuery> s_LayoutQuery(kUIImageName, kUINamespace, "LayoutQuery", [](ClassBuilder<LayoutQuery>& c) {
    using Q = LayoutQuery;
    c.Method<&Q::MinSize>("MinSize");
    c.Method<&Q::PreferredSize>("PreferredSize");
    c.Method<&Q::FlexibleSize>("FlexibleSize");
    c.Method<&Q::MinWidth>("MinWidth");
    c.Method<&Q::MinHeight>("MinHeight");
    c.Method<&Q::PreferredWidth>("PreferredWidth");
    c.Method<&Q::PreferredHeight>("PreferredHeight");
    c.Method<&Q::FlexibleWidth>("FlexibleWidth");
    c.Method<&Q::FlexibleHeight>("FlexibleHeight");
    // The casts pick one overload each; the bare name would be ambiguous as a template argument.
    c.Method<static_cast<float (*)(RectTransform*, LayoutProperty, float)>(&Q::ResolveProperty)>("ResolveProperty");
    c.Method<static_cast<float (*)(RectTransform*, LayoutProperty, float, Component*&)>(&Q::ResolveProperty)>(
        "ResolveProperty");
}, tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed);

// Tells whether the value changed. The setters request a rebuild on true alone, so writing the
// same number again costs no layout work.
template <class T>
bool StoreLayoutValue(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Passes on the provider's answer as it is, including a negative one, which the callers must treat
// as unspecified.
float ReadProperty(Component* provider, LayoutProperty property)
{
    switch (property)
    {
    case LayoutProperty::MinWidth: return LayoutSizeProvider::MinWidth(provider);
    case LayoutProperty::PreferredWidth: return LayoutSizeProvider::PreferredWidth(provider);
    case LayoutProperty::FlexibleWidth: return LayoutSizeProvider::FlexibleWidth(provider);
    case LayoutProperty::MinHeight: return LayoutSizeProvider::MinHeight(provider);
    case LayoutProperty::PreferredHeight: return LayoutSizeProvider::PreferredHeight(provider);
    case LayoutProperty::FlexibleHeight: return LayoutSizeProvider::FlexibleHeight(provider);
    }
    // A script can pass a number outside the enum. It reads as unspecified for each provider, so
    // the query ends with its default.
    return -1.0f;
}
} // namespace

void LayoutElement::Construct()
{
    // Zero would not do as the initial value: it is a real size, and at priority 1 an untouched
    // element would override what lower providers report.
    minWidth = minHeight = preferredWidth = preferredHeight = flexibleWidth = flexibleHeight = -1.0f;
    UIComponentBase::Construct();
}

void LayoutElement::set_excludeFromLayout(bool value)
{
    if (StoreLayoutValue(excludeFromLayout, value))
        SetDirty();
}
// A negative value withdraws the size. After 40, setting -1 hands the minimum back to the other
// providers on the object; the other size setters work the same way.
void LayoutElement::set_minWidth(float value)
{
    if (StoreLayoutValue(minWidth, value))
        SetDirty();
}
void LayoutElement::set_minHeight(float value)
{
    if (StoreLayoutValue(minHeight, value))
        SetDirty();
}
void LayoutElement::set_preferredWidth(float value)
{
    if (StoreLayoutValue(preferredWidth, value))
        SetDirty();
}
void LayoutElement::set_preferredHeight(float value)
{
    if (StoreLayoutValue(preferredHeight, value))
        SetDirty();
}
void LayoutElement::set_flexibleWidth(float value)
{
    if (StoreLayoutValue(flexibleWidth, value))
        SetDirty();
}
void LayoutElement::set_flexibleHeight(float value)
{
    if (StoreLayoutValue(flexibleHeight, value))
        SetDirty();
}

// Changes made while the component is inactive are stored but request nothing; the call in
// OnEnable covers them.
void LayoutElement::SetDirty()
{
    if (!CallIsActive())
        return;
    LayoutRebuilder::RequestLayoutRebuild(AsInstance<RectTransform>(get_transform()));
}

void LayoutElement::OnEnable()
{
    UIComponentBase::OnEnable();
    SetDirty();
}

void LayoutElement::OnDisable()
{
    SetDirty();
    UIComponentBase::OnDisable();
}

// --- LayoutQuery ---
float LayoutQuery::MinSize(RectTransform* rect, int32_t axis) { return axis == 0 ? MinWidth(rect) : MinHeight(rect); }
// Any axis other than 0 counts as vertical.
float LayoutQuery::PreferredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? PreferredWidth(rect) : PreferredHeight(rect);
}
float LayoutQuery::FlexibleSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? FlexibleWidth(rect) : FlexibleHeight(rect);
}
float LayoutQuery::MinWidth(RectTransform* rect) { return ResolveProperty(rect, LayoutProperty::MinWidth, 0.0f); }
float LayoutQuery::MinHeight(RectTransform* rect) { return ResolveProperty(rect, LayoutProperty::MinHeight, 0.0f); }
// Minimum and preferred are resolved apart and may come from different components, so the
// preferred value can turn out lower. With a minimum of 40 and a preferred width of 25 the result
// is 40.
float LayoutQuery::PreferredWidth(RectTransform* rect)
{
    const float minimum = ResolveProperty(rect, LayoutProperty::MinWidth, 0.0f);
    const float preferred = ResolveProperty(rect, LayoutProperty::PreferredWidth, 0.0f);
    return minimum > preferred ? minimum : preferred;
}
float LayoutQuery::PreferredHeight(RectTransform* rect)
{
    const float minimum = ResolveProperty(rect, LayoutProperty::MinHeight, 0.0f);
    const float preferred = ResolveProperty(rect, LayoutProperty::PreferredHeight, 0.0f);
    return minimum > preferred ? minimum : preferred;
}
// Not raised to the minimum as the preferred size is, since a flexible size is a weight for
// sharing spare room and not a length.
float LayoutQuery::FlexibleWidth(RectTransform* rect)
{
    return ResolveProperty(rect, LayoutProperty::FlexibleWidth, 0.0f);
}
float LayoutQuery::FlexibleHeight(RectTransform* rect)
{
    return ResolveProperty(rect, LayoutProperty::FlexibleHeight, 0.0f);
}

float LayoutQuery::ResolveProperty(RectTransform* rect, LayoutProperty property, float defaultValue)
{
    Component* source = nullptr;
    return ResolveProperty(rect, property, defaultValue, source);
}

// Example: one provider at priority 0 reports 50 and one at priority 1 reports 30, giving 30. If
// the second reports -1 it is skipped and 50 stands. Two at the same priority reporting 50 and 80
// give 80.
float LayoutQuery::ResolveProperty(RectTransform* rect, LayoutProperty property, float defaultValue,
                                   Component*& source)
{
    source = nullptr;
    // A missing rect yields 0 even when the caller passed another default.
    if (IsMissing(rect))
        return 0.0f;
    PooledComponentList providers;
    ComponentsImplementing(rect->get_gameObject(), tressel::ClassOf<LayoutSizeProvider>(), providers.list);
    float result = defaultValue;
    // Starting at the lowest integer lets the first usable provider of an ordinary priority
    // replace the default, even with a smaller number: a default of 10 gives way to a reported 4.
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < providers.Count(); ++i)
    {
        Component* provider = providers.At(i);
        if (IsSwitchedOffBehaviour(provider))
            continue;
        const int32_t priority = LayoutSizeProvider::SizePriority(provider);
        if (priority < bestPriority)
            continue;
        const float value = ReadProperty(provider, property);
        // Skipped before bestPriority is touched, so a high-priority provider that leaves this
        // property open does not shut out the lower ones.
        if (value < 0.0f)
            continue;
        if (priority > bestPriority)
        {
            result = value;
            bestPriority = priority;
            source = provider;
        }
        else if (value > result)
        {
            // Only a strictly larger value takes over at equal priority, so on a tie the source
            // stays the provider listed first.
            result = value;
            source = provider;
        }
    }
    return result;
}

// Groups need all three sizes of each child in every pass, so the provider list is fetched once
// here instead of once per property.
void LayoutQuery::AxisSizes(RectTransform* rect, int32_t axis, float& minimum, float& preferred, float& flexible)
{
    minimum = preferred = flexible = 0.0f;
    if (IsMissing(rect))
        return;
    PooledComponentList providers;
    ComponentsImplementing(rect->get_gameObject(), tressel::ClassOf<LayoutSizeProvider>(), providers.list);
    const LayoutProperty properties[3] = {
        axis == 0 ? LayoutProperty::MinWidth : LayoutProperty::MinHeight,
        axis == 0 ? LayoutProperty::PreferredWidth : LayoutProperty::PreferredHeight,
        axis == 0 ? LayoutProperty::FlexibleWidth : LayoutProperty::FlexibleHeight,
    };
    float results[3] = {0.0f, 0.0f, 0.0f};
    // Each property tracks its own best priority. An element at priority 1 that states just a
    // minimum must not block a priority 0 provider from supplying the preferred size.
    int32_t best[3] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::min()};
    for (int32_t i = 0; i < providers.Count(); ++i)
    {
        Component* provider = providers.At(i);
        if (IsSwitchedOffBehaviour(provider))
            continue;
        const int32_t priority = LayoutSizeProvider::SizePriority(provider);
        for (int k = 0; k < 3; ++k)
        {
            if (priority < best[k])
                continue;
            const float value = ReadProperty(provider, properties[k]);
            if (value < 0.0f)
                continue;
            // Priorities below the best are already gone, so the second test compares values at
            // equal priority.
            if (priority > best[k] || value > results[k])
            {
                results[k] = value;
                best[k] = priority;
            }
        }
    }
    minimum = results[0];
    // Same floor as in PreferredWidth and PreferredHeight; the groups rely on it when they
    // interpolate from minimum to preferred.
    preferred = results[1] > results[0] ? results[1] : results[0];
    flexible = results[2];
}

namespace detail
{
// Empty because being referenced is enough: that keeps this object file in a static link, and with
// it the registration objects above.
void LinkLayoutElement() {}
} // namespace detail
} // namespace MovraEngine::UI
