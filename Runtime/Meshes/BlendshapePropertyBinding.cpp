/*
 * Connects animation curves to blend-shape weights through a channel index. Parsing turns an
 * attribute into a name hash, binding looks that hash up in the target's mesh and stores the index
 * in the bound record, and reads and writes then use the index without another search. Two further
 * methods translate between attributes and serialized property paths. The binding object holds no
 * state of its own; what is found lives in the caller's records.
 */
#include "Runtime/Meshes/BlendshapePropertyBinding.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "base/FormatString.h"

namespace BlendshapeBindingUnit
{
const char kAttributePrefix[] = "blendShape.";
const char kWeightsPathPrefix[] = "m_BlendShapeWeights.Array.data[";

// The inner call yields zlib's starting value. The result has to equal the channel's stored
// nameHash, so the bytes are hashed as they stand, without the terminator.
uint32_t ChannelNameHash(const char* name, size_t length)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name),
                                       static_cast<uInt>(length)));
}

// Null for a null target or one of another type; callers test for it.
SkinnedMeshRenderer* SkinnedTarget(Object* target)
{
    return dynamic_cast<SkinnedMeshRenderer*>(target);
}

// targetPtr carries a number, not an address, and must not be dereferenced. Channel 0 is stored as
// a null pointer, so null does not mean unbound.
int BoundChannelIndex(const BoundCurve& bound)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(bound.targetPtr));
}
} // namespace BlendshapeBindingUnit

using namespace BlendshapeBindingUnit;

bool BlendshapePropertyBinding::ParseAttribute(const std::string& attribute, bool pptrCurve,
                                               BlendshapeBoundCurve& binding) const
{
    // The size without the terminator. For "blendShape.Smile" it is 11, and the five bytes of
    // "Smile" are hashed.
    const size_t prefix = sizeof(kAttributePrefix) - 1;
    if (pptrCurve || attribute.compare(0, prefix, kAttributePrefix) != 0)
        return false;
    binding.attribute = ChannelNameHash(attribute.c_str() + prefix, attribute.size() - prefix);
    return true;
}

int BlendshapePropertyBinding::BindValueType(Object& target, BlendshapeBoundCurve& binding) const
{
    SkinnedMeshRenderer* renderer = SkinnedTarget(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return -1;
    // The index belongs to the mesh the renderer has at this moment. On failure the record is left
    // untouched.
    const int index = mesh->GetBlendShapeData().FindChannelByNameHash(binding.attribute);
    if (index < 0)
        return -1;
    binding.targetObject = &target;
    binding.boundIndex = index;
    binding.targetPtr = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    return kBoundValueType;
}

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    SkinnedMeshRenderer* renderer = SkinnedTarget(bound.targetObject);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(BoundChannelIndex(bound)) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (SkinnedMeshRenderer* renderer = SkinnedTarget(bound.targetObject))
        renderer->SetBlendShapeWeight(BoundChannelIndex(bound), value);
}

// Parses into a temporary record and copies only the hash, the part that ResolveTarget later reads
// back.
bool BlendshapePropertyBinding::ParseAttribute(const std::string& attribute, bool pptrCurve,
                                               GenericBinding& binding) const
{
    BlendshapeBoundCurve parsed;
    if (!ParseAttribute(attribute, pptrCurve, parsed))
        return false;
    binding.attribute = parsed.attribute;
    return true;
}

int BlendshapePropertyBinding::ResolveTarget(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    BlendshapeBoundCurve probe;
    probe.attribute = binding.attribute;
    const int result = BindValueType(target, probe);
    // Only targetPtr is handed over. bound.targetObject stays as the caller set it, and
    // GetFloatValue and SetFloatValue depend on it.
    if (result != -1)
        bound.targetPtr = probe.targetPtr;
    return result;
}

std::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const
{
    const size_t prefix = sizeof(kWeightsPathPrefix) - 1;
    if (path == nullptr || strncmp(path, kWeightsPathPrefix, prefix) != 0)
        return std::string();
    // The decimal number behind the prefix; whatever follows the digits is ignored.
    const char* digits = path + prefix;
    long index = 0;
    size_t count = 0;
    // For "data[12]" index goes from 1 to 12 and the bracket ends the loop.
    while (digits[count] >= '0' && digits[count] <= '9' && index < 0x7FFFFFFF)
        index = index * 10 + (digits[count++] - '0');
    // Without this test, a path with no digits would be taken for channel 0.
    if (count == 0)
        return std::string();
    SkinnedMeshRenderer* renderer = SkinnedTarget(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr || index >= mesh->GetBlendShapeChannelCount())
        return std::string();
    // The result has the form ParseAttribute accepts.
    return std::string(kAttributePrefix) + mesh->GetBlendShapeData().channels[size_t(index)].name;
}

std::string BlendshapePropertyBinding::CurveAttributeToSerializedPath(const BoundCurve& bound) const
{
    // The prefix ends in an open bracket, so index 3 gives "m_BlendShapeWeights.Array.data[3]".
    return FormatString("%s%d]", kWeightsPathPrefix, BoundChannelIndex(bound));
}

BlendshapePropertyBinding& GetBlendshapePropertyBinding()
{
    // Static storage keeps the address valid after the call, as the pointer given to the registry
    // requires.
    static BlendshapePropertyBinding binding;
    return binding;
}

void RegisterBlendshapePropertyBinding()
{
    AnimationBindingRegistry::Get().Register(SkinnedMeshRenderer::kClassId, kBindBlendShapeWeight,
                                             &GetBlendshapePropertyBinding());
}
