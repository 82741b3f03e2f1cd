#pragma once
// A reference to a component's property by name, and a component that copies values
// between two references. Property values cannot be read or written here: reads and
// writes report an error and fail. The conversions between texts, integers and floats
// work on their own.
#include <cstdint>

#include "platform/tressel/Class.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct PropertyReference : tressel::Object
{
    MovraEngine::Component* target;
    tressel::String* name;

    static PropertyReference* New(MovraEngine::Component* target = nullptr, tressel::String* name = nullptr);
    void Ctor() {}
    void Ctor(MovraEngine::Component* component, tressel::String* propertyName) { Bind(component, propertyName); }

    MovraEngine::Component* get_target() { return target; }
    void set_target(MovraEngine::Component* value) { target = value; }
    tressel::String* get_name() { return name; }
    void set_name(tressel::String* value) { name = value; }
    bool IsValid();
    bool IsEnabled();
    tressel::Class* GetPropertyType();
    // The property type as scripts see it (System.Type).
    tressel::TypeObject* GetPropertyTypeObject();
    bool Equals(tressel::Object* other);
    int32_t GetHashCode();
    void Bind(MovraEngine::Component* target, tressel::String* name);
    void Clear();
    void Reset() {}
    tressel::String* ToString();
    static tressel::String* Describe(MovraEngine::Component* component, tressel::String* propertyName);

    // Logs the failure and answers null / false.
    tressel::Object* Get();
    bool Set(tressel::Object* value);

    static bool Convert(tressel::Class* from, tressel::Class* to);
    static bool Convert(tressel::Object*& value, tressel::Class* to);
    static bool Convert(tressel::Object*& value, tressel::Class* from, tressel::Class* to);
    // The three forms over System.Type arguments, as scripts call them.
    static bool ConvertTypes(tressel::TypeObject* from, tressel::TypeObject* to);
    static bool ConvertValue(tressel::Object*& value, tressel::TypeObject* to);
    static bool ConvertFrom(tressel::Object*& value, tressel::TypeObject* from, tressel::TypeObject* to);
};

struct PropertyBinding : MovraEngine::MovraBehaviour
{
    PropertyReference* source;
    PropertyReference* bindTarget;
    int32_t direction;
    int32_t update;
    bool editMode;
    tressel::Object* lastValue;

    void Start();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void UpdateTarget();
    void OnValidate() {}
};

// Property references never read or write a value: every access reports this and fails.
inline constexpr const char* kPropertyAccessError = "Property references cannot read or write property values";
inline constexpr const char* kPropertyNullText = "null";
} // namespace XUI
