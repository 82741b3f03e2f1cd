/*
 * Turns renderer curve names into compact bindings and applies animated values through them.
 * Parsing packs what the name says into the 32-bit binding.attribute. ResolveTarget then checks
 * that the target is a renderer and stores an integer, not an address, in bound.targetPtr. The
 * getters and setters unpack that integer on every call and cast bound.targetObject to Renderer
 * without a check, so they rely on a binding that ResolveTarget accepted. Material slots go
 * straight to the renderer, while property values are written to its property block and leave the
 * shared materials untouched.
 */
#include "Runtime/Animation/RendererAnimationBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPropertyPrefix[] = "material.";
constexpr int kRendererSlotBindingClass = 21; // answers references to materials
// Largest slot number an attribute may name.
constexpr long kMaxMaterialSlot = 0x7FFFFFFF;

// The pointer field carries the slot number itself, so it must not be dereferenced. ResolveTarget
// cleared the top bit, so the result is not negative and callers test only the upper bound.
int MaterialSlotOf(const BoundCurve& bound)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(bound.targetPtr));
}

uint32_t PackedOf(const BoundCurve& bound)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bound.targetPtr));
}

float ColourComponent(const MaterialColor& colour, int component)
{
    switch (component)
    {
    case 0: return colour.r;
    case 1: return colour.g;
    case 2: return colour.b;
    default: return colour.a;
    }
}
} // namespace

// ---- material slots ----

bool RendererAnimationBinding::ParseAttribute(const std::string& attribute, bool pptrCurve,
                                              GenericBinding& binding) const
{
    const size_t prefix = sizeof(kMaterialSlotPrefix) - 1;
    if (!pptrCurve || attribute.compare(0, prefix, kMaterialSlotPrefix) != 0)
        return false;
    // The closing bracket must follow at least one character: "m_Materials.Array.data[]" is
    // refused here, since strtol would read an empty string as slot 0.
    const size_t close = attribute.find(']', prefix);
    if (close == std::string::npos || close == prefix)
        return false;
    const std::string digits = attribute.substr(prefix, close - prefix);
    char* end = nullptr;
    const long slot = strtol(digits.c_str(), &end, 10);
    // Parsing must have consumed the whole text between the brackets, so "1x" is refused. The
    // upper limit keeps the slot within 31 bits, and the mask in ResolveTarget then leaves it
    // unchanged.
    if (*end != '\0' || slot < 0 || slot > kMaxMaterialSlot)
        return false;
    binding.attribute = static_cast<uint32_t>(slot);
    return true;
}

int RendererAnimationBinding::ResolveTarget(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    // A stored binding may name any class: only a renderer has material slots.
    if (dynamic_cast<Renderer*>(&target) == nullptr)
        return kBindNoValue;
    bound.targetPtr = reinterpret_cast<void*>(static_cast<intptr_t>(binding.attribute & 0x7FFFFFFFu));
    return kRendererSlotBindingClass;
}

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int value) const
{
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    const int slot = MaterialSlotOf(bound);
    // The slot was not compared with the material count when it was bound, and the count can
    // differ between calls, so a slot past the end is ignored here and read as 0 in GetPPtrValue.
    if (slot < renderer->GetMaterialCount())
        renderer->SetMaterial(slot, value);
}

int RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const Renderer* renderer = static_cast<const Renderer*>(bound.targetObject);
    const int slot = MaterialSlotOf(bound);
    return slot < renderer->GetMaterialCount() ? renderer->GetMaterialID(slot) : 0;
}

// ---- material properties ----

bool RendererMaterialAnimationBinding::ParseAttribute(const std::string& attribute, bool pptrCurve,
                                                      GenericBinding& binding) const
{
    const size_t prefix = sizeof(kMaterialPropertyPrefix) - 1;
    if (pptrCurve || attribute.size() <= prefix || attribute.compare(0, prefix, kMaterialPropertyPrefix) != 0)
        return false;
    std::string name = attribute.substr(prefix);
    // A name without a component suffix stays a plain float. A suffix replaces this value
    // completely, so the float bit and the colour bit are not set together.
    uint32_t packed = kFloatBit;
    const size_t point = name.rfind('.');
    if (point != std::string::npos)
    {
        // A component: the name, a '.' and one of the letters r, g, b, a or x, y, z, w.
        if (point + 2 != name.size())
            return false;
        static const char kColor[] = "rgba";
        static const char kVector[] = "xyzw";
        const char letter = name[point + 1];
        const char* colour = strchr(kColor, letter);
        const char* vector = strchr(kVector, letter);
        if (colour == nullptr && vector == nullptr)
            return false;
        const uint32_t component = static_cast<uint32_t>(colour != nullptr ? colour - kColor : vector - kVector);
        // For example "material._Tint.g" gives component 1 and the colour bit, 0x10000000 |
        // 0x40000000 = 0x50000000, while "material._Tint.y" gives 0x10000000 alone. The low 28
        // bits stay free for the name hash.
        packed = (component << kComponentShift) | (colour != nullptr ? kColorBit : 0u);
        name.resize(point);
    }
    if (name.empty())
        return false;
    // Interned now, so that binding finds the name before any shader has declared it.
    FastPropertyName().Init(name.c_str());
    binding.attribute = packed | (Crc32OfString(name.c_str()) & kNameMask);
    return true;
}

// Swaps the name hash in the low 28 bits for the interned index and keeps the component and type
// bits. The property block and the materials can then be addressed by index without a hash lookup
// per frame.
int RendererMaterialAnimationBinding::ResolveTarget(Object& target, const GenericBinding& binding,
                                                    BoundCurve& bound) const
{
    if (dynamic_cast<Renderer*>(&target) == nullptr)
        return kBindNoValue;
    // The interned index of the property name (parsing interned it).
    const int32_t index = FastPropertyName::FindByHash(binding.attribute & kNameMask);
    // An index that needs more than 28 bits would spill into the component bits and address the
    // wrong property, so it counts as not found.
    if (index < 0 || (static_cast<uint32_t>(index) & ~kNameMask) != 0)
        return kBindNoValue;
    const uint32_t packed = (binding.attribute & ~kNameMask) | static_cast<uint32_t>(index);
    bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(packed));
    return kBindFloatValue;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    const uint32_t packed = PackedOf(bound);
    const int name = static_cast<int>(packed & kNameMask);
    const int component = static_cast<int>((packed >> kComponentShift) & 3u);
    PropertyBlock& block = renderer->GetCustomProperties();
    // The float bit is tested first because a plain float has no component; neither bit set means
    // a vector component.
    if (packed & kFloatBit)
        block.SetFloat(name, value);
    else if (packed & kColorBit)
        block.SetColorComponent(name, 4, component, value);
    else
        block.SetVectorComponent(name, 4, component, value);
    // The block's contents have changed, so the hash is computed again after the write.
    renderer->ComputeCustomPropertiesHash();
}

// Reads the value in effect: an override in the property block wins, then the first material that
// has the property, and 0 when neither supplies one.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
    const uint32_t packed = PackedOf(bound);
    const int name = static_cast<int>(packed & kNameMask);
    const int component = static_cast<int>((packed >> kComponentShift) & 3u);
    const PropertyBlock& block = renderer->GetCustomProperties();
    if (packed & kFloatBit)
    {
        if (const float* value = block.FindFloat(name))
            return *value;
    }
    else if (packed & kColorBit)
    {
        MaterialColor colour;
        if (block.GetColor(name, colour))
            return ColourComponent(colour, component);
    }
    else if (const float* vector = block.FindVector(name))
        return vector[component];
    // Else the first material of the renderer that has the property.
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = PPtr<Material>(renderer->GetMaterialID(i));
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (packed & kFloatBit)
            return material->GetFloat(name);
        // Vector properties are read through GetColor too, so components 0 to 3 map to r, g, b and
        // a for both kinds.
        return ColourComponent(material->GetColor(name), component);
    }
    return 0.0f;
}

RendererAnimationBinding& GetRendererAnimationBinding()
{
    static RendererAnimationBinding binding;
    return binding;
}

RendererMaterialAnimationBinding& GetRendererMaterialAnimationBinding()
{
    static RendererMaterialAnimationBinding binding;
    return binding;
}
