#pragma once
// Small data classes of the engine interface: the serialization attributes the engine
// looks up by name, an attribute holding a rule name, the stack the immediate-mode GUI
// keeps its per-frame state on, and the gradient key records.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"

namespace MovraEngine
{
// MovraEngine.Serialization.FormerlySerializedAsAttribute: a field's former serialised name.
struct FormerlySerializedAsAttribute : tressel::Attribute
{
    tressel::String* m_oldName;

    void Construct(tressel::String* oldName) { m_oldName = oldName; }
    tressel::String* get_oldName() { return m_oldName; }
};

// Marker attributes of serialised members; they store nothing.
struct SerializeField : tressel::Attribute
{
    void Construct() {}
};
struct HideInInspector : tressel::Attribute
{
    void Construct() {}
};

// The rules a member's rule attribute names.
enum class MemberRule : int32_t
{
    Serialize = 0,
    Skip = 1,
    Convert = 2,
};

// An attribute holding a rule name: the enumeration member's text, or a text as given.
struct MemberRuleAttribute : tressel::Attribute
{
    tressel::String* m_Rule;

    void Construct(MemberRule rule);
    void Construct(tressel::String* rule) { m_Rule = rule; }
    tressel::String* get_rule() { return m_Rule; }
};

// Last in, first out, with the class library stack's growth (from 16 entries) and errors.
struct GUIStateStack : tressel::Object
{
    static constexpr int32_t kInitialCapacity = 16;

    tressel::ArrayOf<tressel::Object*>* m_Items;
    int32_t m_Count;

    void Construct();
    static GUIStateStack* New();
    int32_t get_Count() { return m_Count; }
    void Push(tressel::Object* item);
    // An empty stack raises InvalidOperationException.
    tressel::Object* Pop();
    tressel::Object* Peek();
    void Clear();
};

struct GradientColorKey
{
    Color color;
    float time = 0.0f;

    void Construct(Color inColor, float inTime)
    {
        color = inColor;
        time = inTime;
    }
};

struct GradientAlphaKey
{
    float alpha = 0.0f;
    float time = 0.0f;

    void Construct(float inAlpha, float inTime)
    {
        alpha = inAlpha;
        time = inTime;
    }
};
} // namespace MovraEngine
