/*
 * Registers the serialization attributes, the GUI state stack and the gradient keys with the
 * scripting runtime through static ClassDef objects, and implements the members too long for the
 * header. The stack keeps its live items in the first m_Count slots of m_Items; Push doubles the
 * array when it is full, while Pop and Clear empty the slots they give up. Construct has to run
 * before the stack's other methods, because it creates the array they index.
 */
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
ClassDef<FormerlySerializedAsAttribute, tressel::Attribute> s_FormerlySerializedAs(
    kEngineImageName, "MovraEngine.Serialization", "FormerlySerializedAsAttribute",
    [](ClassBuilder<FormerlySerializedAsAttribute>& c) {
        c.Field("m_oldName", &FormerlySerializedAsAttribute::m_oldName, tressel::kFieldPrivate);
        c.Constructor<&FormerlySerializedAsAttribute::Construct>();
        c.Method<&FormerlySerializedAsAttribute::get_oldName>("get_oldName");
    },
    tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<SerializeField, tressel::Attribute> s_SerializeField(
    kEngineImageName, "MovraEngine", "SerializeField",
    [](ClassBuilder<SerializeField>& c) { c.Constructor<&SerializeField::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<HideInInspector, tressel::Attribute> s_HideInInspector(
    kEngineImageName, "MovraEngine", "HideInInspector",
    [](ClassBuilder<HideInInspector>& c) { c.Constructor<&HideInInspector::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSealed);

// No builder is passed, so the enumeration's member names are not declared here; MemberRuleName
// supplies the texts instead.
ClassDef<MemberRule> s_MemberRule(kEngineImageName, "MovraEngine", "MemberRule");
ClassDef<MemberRuleAttribute, tressel::Attribute> s_MemberRuleAttribute(
    kEngineImageName, "MovraEngine", "MemberRuleAttribute", [](ClassBuilder<MemberRuleAttribute>& c) {
        c.Field("m_Rule", &MemberRuleAttribute::m_Rule, tressel::kFieldPrivate);
        // Construct is overloaded, and a template argument must name one function, so the cast
        // picks the enumeration or the string version.
        c.Constructor<static_cast<void (MemberRuleAttribute::*)(MemberRule)>(&MemberRuleAttribute::Construct)>();
        c.Constructor<static_cast<void (MemberRuleAttribute::*)(String*)>(&MemberRuleAttribute::Construct)>();
        c.Method<&MemberRuleAttribute::get_rule>("get_rule");
    },
    tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUIStateStack> s_GUIStateStack(kEngineImageName, "MovraEngine", "GUIStateStack",
                                        [](ClassBuilder<GUIStateStack>& c) {
    c.Field("m_Items", &GUIStateStack::m_Items, tressel::kFieldPrivate);
    c.Field("m_Count", &GUIStateStack::m_Count, tressel::kFieldPrivate);
    c.Constructor<&GUIStateStack::Construct>();
    c.Method<&GUIStateStack::get_Count>("get_Count");
    c.Method<&GUIStateStack::Push>("Push");
    c.Method<&GUIStateStack::Pop>("Pop");
    c.Method<&GUIStateStack::Peek>("Peek");
    c.Method<&GUIStateStack::Clear>("Clear");
}, tressel::kTypeSealed);

// With sequential layout the fields lie in their declared order, colour before time, so reordering
// them changes the record's memory layout.
ClassDef<GradientColorKey> s_GradientColorKey(kEngineImageName, "MovraEngine", "GradientColorKey",
                                              [](ClassBuilder<GradientColorKey>& c) {
    c.Field("color", &GradientColorKey::color);
    c.Field("time", &GradientColorKey::time);
    c.Constructor<&GradientColorKey::Construct>();
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);
ClassDef<GradientAlphaKey> s_GradientAlphaKey(kEngineImageName, "MovraEngine", "GradientAlphaKey",
                                              [](ClassBuilder<GradientAlphaKey>& c) {
    c.Field("alpha", &GradientAlphaKey::alpha);
    c.Field("time", &GradientAlphaKey::time);
    c.Constructor<&GradientAlphaKey::Construct>();
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

// Returns null for a number outside the enumeration, which the caller has to handle: 1 gives
// "Skip", 7 gives null.
const char* MemberRuleName(MemberRule rule)
{
    switch (rule)
    {
    case MemberRule::Serialize:
        return "Serialize";
    case MemberRule::Skip:
        return "Skip";
    case MemberRule::Convert:
        return "Convert";
    }
    return nullptr;
}

// Pop and Peek call this before indexing, since with m_Count at 0 both would address slot -1.
void CheckNotEmpty(const GUIStateStack* stack)
{
    if (stack->m_Count == 0)
        tressel::RaiseException("System", "InvalidOperationException", "Stack empty.");
}
} // namespace

void MemberRuleAttribute::Construct(MemberRule rule)
{
    // A value outside the enumeration keeps its number, as an enumeration's text does.
    const char* name = MemberRuleName(rule);
    // The temporary string from to_string lives until the end of the whole statement, so its
    // characters are still valid while NewString reads them. Rule 7 is stored as the text "7".
    m_Rule = tressel::NewString(name != nullptr ? name : std::to_string(static_cast<int32_t>(rule)).c_str());
}

void GUIStateStack::Construct()
{
    // The starting capacity must be above zero, because Push grows by doubling and twice zero
    // would leave no room.
    m_Items = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), kInitialCapacity);
    m_Count = 0;
}

GUIStateStack* GUIStateStack::New()
{
    // NewObject only allocates; Construct then sets up the array, so the two belong together.
    auto* stack = static_cast<GUIStateStack*>(tressel::NewObject(tressel::ClassOf<GUIStateStack>()));
    stack->Construct();
    return stack;
}

void GUIStateStack::Push(tressel::Object* item)
{
    // Full means the count equals the array's length. The 17th push finds 16 of 16 slots used,
    // moves to an array of 32 and stores its item at index 16.
    if (m_Count == static_cast<int32_t>(m_Items->length))
    {
        auto* grown = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), m_Count * 2);
        for (int32_t i = 0; i < m_Count; ++i)
            tressel::SetArrayElementRef(grown, i, m_Items->Items()[i]);
        // Replaced only after the copy, so the stack still refers to the old array and its items
        // while the new one is allocated and filled.
        m_Items = grown;
    }
    tressel::SetArrayElementRef(m_Items, m_Count++, item);
}

tressel::Object* GUIStateStack::Pop()
{
    CheckNotEmpty(this);
    // The count drops first and then serves as the index: with three items it becomes 2, and slot
    // 2 is the top.
    tressel::Object* item = m_Items->Items()[--m_Count];
    // Without this the array would keep the popped object reachable for the garbage collector.
    tressel::SetArrayElementRef(m_Items, m_Count, nullptr);
    return item;
}

tressel::Object* GUIStateStack::Peek()
{
    CheckNotEmpty(this);
    return m_Items->Items()[m_Count - 1];
}

void GUIStateStack::Clear()
{
    // Slots from m_Count up are already null, so only the used ones need clearing. The array keeps
    // its grown length for later pushes.
    for (int32_t i = 0; i < m_Count; ++i)
        tressel::SetArrayElementRef(m_Items, i, nullptr);
    m_Count = 0;
}

namespace detail
{
// Empty on purpose: a call to it ties this object file, and the static ClassDef objects above,
// into the program.
void LinkSerializationAttributes() {}
} // namespace detail
} // namespace MovraEngine
