#pragma once
// What an animation curve animates and where its sampled values go: the stored binding of a
// curve, the record of a binding resolved against a target, the interface through which
// component modules make their own animatable properties known, and the one registry of those.
#include <cstdint>
#include <string>
#include <vector>

class Object;
class Transform;
class IAnimationBinding;
class MovraBehaviour;

// A curve's stored binding (16 bytes).
struct GenericBinding
{
    uint32_t path = 0;      // CRC-32 of the transform path below the animated root; 0 is the root
    uint32_t attribute = 0; // what is animated; its meaning depends on the kind
    int32_t script = 0;     // instance ID of the script asset for script fields; 0 otherwise
    uint16_t classID = 0;
    uint8_t customType = 0; // registry slot of the handling binding; 0 for built-in kinds
    uint8_t isPPtrCurve = 0;
};
static_assert(sizeof(GenericBinding) == 16, "stored bindings are 16 bytes");

enum BindingKind
{
    kUnbound = 0,
    kBindLocalPosition = 1,
    kBindLocalRotation = 2,
    kBindLocalScale = 3,
    kBindFieldFloat = 5,
    kBindFieldBool = 6,
    kBindGameObjectActive = 7,
    kBindScriptReference = 9,
    kBindBlendShapeWeight = 20,
    kBindRendererMaterialSlot = 21,
    kBindRendererMaterialProperty = 22,
    kBindSpriteRendererSprite = 23,
    kBindBehaviourEnabled = 24,
    kBindingSlotCount = 25,
};

// Value codes answered by binding: none, a boolean, a float; other values are the class ID
// of the object type an object-reference binding accepts.
enum
{
    kBindNoValue = -1,
    kBindBoolValue = 100001,
    kBindFloatValue = 100002,
};

// A binding resolved against a target. Kind 0 is skipped by every writer.
struct BoundCurve
{
    // The field written (kinds 5, 6, 9), or a value the custom binding chose (an index).
    void* targetPtr = nullptr;
    int targetType = kUnbound;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;

    // Writes a sampled value; true when a field changed and the target is due a notification.
    bool SetFloatValue(float value) const;
    float GetFloatValue() const;
    bool SetPPtrValue(int instanceID) const;
    int GetPPtrValue() const;
    // Tells an object that animation changed its stored fields (load mode 16).
    static void NotifyTarget(Object& object);
};

// The operations of an animatable property of a component module, in slot order. One
// instance per implementation lives while its module's class is registered; its module
// frees it by its own type, never through this interface, so no destructor takes a slot.
class IAnimationBinding
{
public:
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int value) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bound) const = 0;
    // Recognises an attribute text and fills binding.attribute; false when the text is not this
    // binding's.
    virtual bool ParseAttribute(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const = 0;
    // Completes bound (kind, custom binding and target object set): stores what the writers need
    // in targetPtr and answers a value code, or -1 when the target has no such property.
    virtual int ResolveTarget(Object& target, const GenericBinding& binding, BoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const = 0;
    virtual std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const = 0;

protected:
    ~IAnimationBinding() = default;
};

// Standard reflected CRC-32 of a text, as stored in bindings.
uint32_t AnimationAttributeHash(const char* text, size_t length);
inline uint32_t AnimationAttributeHash(const std::string& text) { return AnimationAttributeHash(text.data(), text.size()); }

class AnimationBindingRegistry
{
public:
    // Made at engine start-up, with the renderer's material slot and material property
    // bindings, and freed at engine shut-down; outside a running engine (a tool, a test) the
    // first Get makes it the same way.
    static AnimationBindingRegistry& Get();
    static void CreateRegistry();
    static void DestroyRegistry();

    // Stores a module's binding in a slot (20-24); other slots are refused.
    void Register(int classID, int slot, IAnimationBinding* binding);
    // Empties the slot when it still holds this binding (the module is freeing it).
    void Unregister(int slot, IAnimationBinding* binding);
    IAnimationBinding* GetBinding(int slot) const;

    // Fills customType, classID and attribute from an attribute text through the registered
    // bindings (first slot that accepts it); false when none does.
    bool ParseCustomAttribute(int classID, const std::string& attribute, bool pptrCurve, GenericBinding& binding) const;

    // Resolves a curve's binding against the game object of transform. bound is reset first;
    // the answer is a value code, -1 leaving bound unbound.
    int BindFloat(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    int BindPPtr(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }
    // Forgets the script field tables (the scripting domain went away).
    void ClearScriptTables();

    struct FieldRecord
    {
        uint32_t attribute;
        int32_t offset;
        int32_t kind;
        int32_t classID;
    };
    struct FieldTable
    {
        const void* scriptClass = nullptr;
        std::vector<FieldRecord> records; // sorted by attribute, unsigned
    };

    // Per native class, built from the first component met; 236 slots indexed by class ID.
    static constexpr int kClassTableCount = 236;

private:
    AnimationBindingRegistry();
    int BindComponentField(const GenericBinding& binding, Object& gameObject, BoundCurve& bound);
    const FieldTable* ClassTableFor(Object& component, int classID);
    int BindCustom(const GenericBinding& binding, Object& gameObject, BoundCurve& bound);
    int BindScriptField(const GenericBinding& binding, Object& gameObject, bool pptrCurve, BoundCurve& bound);
    const FieldTable* ScriptTableFor(MovraBehaviour& behaviour);

    IAnimationBinding* m_Bindings[kBindingSlotCount] = {};
    std::vector<FieldTable> m_ScriptTables;
    std::vector<FieldTable> m_ClassTables; // kClassTableCount entries; built ones have records or are marked
    std::vector<uint8_t> m_ClassTableBuilt;
    uint32_t m_IsActiveHash = 0;
};

constexpr bool IsTransformClassID(int classID) { return classID == 4 || classID == 224; }
