// Internal calls of SkinnedMeshRenderer: bones, quality, shared mesh, off-screen updates,
// local bounds, baking and blend-shape weights.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <cstdint>
#include <vector>

#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace RenderingBindings
{
namespace
{
// Strict this: a null, dead or non-skinned object raises System.NullReferenceException.
::SkinnedMeshRenderer& ThisSkinned(ScriptingObjectPtr self)
{
    // The cast asks for the skinned class itself, so a live renderer of another kind is rejected
    // as well.
    auto* renderer = dynamic_cast<::SkinnedMeshRenderer*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (renderer == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *renderer;
}

// Null check for values passed by address; the local bounds getter writes through the result and
// the setter reads from it.
template <class T>
T& SkinnedArgument(T* pointer)
{
    if (pointer == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return *pointer;
}

// The element class for bone arrays, by class identifier when there is a scripting manager that
// knows it, otherwise by name in the engine assembly.
ScriptingClassPtr TransformArrayClass()
{
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr klass = manager != nullptr ? manager->ClassForClassID(::Transform::kClassId) : nullptr;
    return klass != nullptr ? klass : ScriptApi::FindClassInEngineAssembly("Transform", true);
}

// The array has the length and order of the native bone list. A lost bone leaves null at its own
// index and does not shift the later ones, so the array can be edited and passed back to
// set_bones.
ScriptingArrayPtr SkinnedMeshRenderer_get_bones(ScriptingObjectPtr self)
{
    // A copy, so the loop below does not walk a list owned by the renderer while wrappers are
    // being created.
    const std::vector<int32_t> bones = ThisSkinned(self).GetBones();
    ScriptingClassPtr klass = TransformArrayClass();
    if (klass == nullptr)
        ScriptApi::RaiseMovraException("The managed Transform class is not loaded");
    ScriptingArrayPtr array = ScriptApi::NewArray(klass, static_cast<int>(bones.size()));
    for (size_t i = 0; i < bones.size(); ++i)
    {
        // A bone whose Transform is gone reads as null.
        ::Object* bone = ScriptApi::ObjectFromManaged<::Object>(GetScriptingWrapperForInstanceID(bones[i]));
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i), bone != nullptr ? GetScriptingWrapper(bone) : nullptr);
    }
    return array;
}

// Translates the managed transforms to instance identifiers and replaces the whole bone list in
// one call. A null array gives an empty list.
void SkinnedMeshRenderer_set_bones(ScriptingObjectPtr self, ScriptingArrayPtr bones)
{
    ::SkinnedMeshRenderer& renderer = ThisSkinned(self);
    const int count = bones != nullptr ? static_cast<int>(ScriptApi::ArrayLength(bones)) : 0;
    std::vector<int32_t> ids(static_cast<size_t>(count));
    // Positions are kept, so a null element still takes up its index in the list.
    for (int i = 0; i < count; ++i)
        ids[static_cast<size_t>(i)] = ScriptApi::GetInstanceID(ScriptApi::ReadArrayElement(bones, i));
    renderer.SetBones(ids);
}

// The quality passes through as a plain integer in both directions and is not range-checked at
// this level.
int32_t SkinnedMeshRenderer_get_quality(ScriptingObjectPtr self) { return ThisSkinned(self).GetQuality(); }
void SkinnedMeshRenderer_set_quality(ScriptingObjectPtr self, int32_t quality) { ThisSkinned(self).SetQuality(quality); }

ScriptingObjectPtr SkinnedMeshRenderer_get_sharedMesh(ScriptingObjectPtr self)
{
    ::Mesh* mesh = ThisSkinned(self).GetMesh();
    // A renderer without a mesh answers null and no wrapper is requested.
    return mesh != nullptr ? GetScriptingWrapper(mesh) : nullptr;
}

void SkinnedMeshRenderer_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    ::SkinnedMeshRenderer& renderer = ThisSkinned(self);
    ::Mesh* native = dynamic_cast<::Mesh*>(ScriptApi::ObjectFromManaged<::Object>(mesh));
    // The argument is treated leniently although self is strict: a null, destroyed or non-mesh
    // object becomes identifier 0, which clears the mesh and does not raise.
    renderer.SetSharedMesh(native != nullptr ? native->GetInstanceID() : 0);
}

bool SkinnedMeshRenderer_get_updateWhenOffscreen(ScriptingObjectPtr self)
{
    return ThisSkinned(self).GetUpdateWhenOffscreen();
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(ScriptingObjectPtr self, bool value)
{
    ThisSkinned(self).SetUpdateWhenOffscreen(value);
}

void SkinnedMeshRenderer_INTERNAL_get_localBounds(ScriptingObjectPtr self, AABB* value)
{
    ::SkinnedMeshRenderer& renderer = ThisSkinned(self);
    // self has been resolved by now, so a bad renderer is reported before a null address.
    SkinnedArgument(value) = renderer.GetLocalBounds();
}

void SkinnedMeshRenderer_INTERNAL_set_localBounds(ScriptingObjectPtr self, const AABB* value)
{
    ::SkinnedMeshRenderer& renderer = ThisSkinned(self);
    renderer.SetLocalBounds(SkinnedArgument(value));
}

void SkinnedMeshRenderer_BakeMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    ::SkinnedMeshRenderer& renderer = ThisSkinned(self);
    ::Mesh* target = dynamic_cast<::Mesh*>(ScriptApi::ObjectFromManaged<::Object>(mesh));
    // The bake writes into this mesh, so a missing target raises here, where set_sharedMesh would
    // accept it.
    if (target == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    renderer.BakeMesh(*target);
}

// The blend-shape index goes on unchecked, here and in the setter; its range is a matter for the
// renderer class.
float SkinnedMeshRenderer_GetBlendShapeWeight(ScriptingObjectPtr self, int32_t index)
{
    return ThisSkinned(self).GetBlendShapeWeight(index);
}

void SkinnedMeshRenderer_SetBlendShapeWeight(ScriptingObjectPtr self, int32_t index, float weight)
{
    ThisSkinned(self).SetBlendShapeWeight(index, weight);
}

// One row of the registration table: the full managed name and the native function behind it.
struct SkinnedBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// The token supplies both halves of a row, so BakeMesh gives
// "MovraEngine.SkinnedMeshRenderer::BakeMesh" and SkinnedMeshRenderer_BakeMesh. Renaming a
// function without its managed method breaks that pairing.
#define SKINNED_BODY(name)                                                                                             \
    {"MovraEngine.SkinnedMeshRenderer::" #name, tressel::InternalCallOf<&SkinnedMeshRenderer_##name>()}
const SkinnedBodyEntry kSkinnedBodies[] = {
    SKINNED_BODY(get_bones),           SKINNED_BODY(set_bones),
    SKINNED_BODY(get_quality),         SKINNED_BODY(set_quality),
    SKINNED_BODY(get_sharedMesh),      SKINNED_BODY(set_sharedMesh),
    SKINNED_BODY(get_updateWhenOffscreen), SKINNED_BODY(set_updateWhenOffscreen),
    SKINNED_BODY(INTERNAL_get_localBounds), SKINNED_BODY(INTERNAL_set_localBounds),
    SKINNED_BODY(BakeMesh),            SKINNED_BODY(GetBlendShapeWeight),
    SKINNED_BODY(SetBlendShapeWeight),
};
#undef SKINNED_BODY
// Counts rows, not names: a new internal call needs its body, its row and a new number here.
static_assert(sizeof(kSkinnedBodies) / sizeof(kSkinnedBodies[0]) == 13,
              "every internal call of SkinnedMeshRenderer has a body");

// Registration happens as a side effect of initialising this flag, before anything calls into the
// unit.
const bool s_SkinnedBodiesRegistered = [] {
    for (const SkinnedBodyEntry& entry : kSkinnedBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Has no work to do; referring to it keeps this unit in the program so that the initialiser above
// runs.
void LinkSkinnedMeshBindings() {}
} // namespace RenderingBindings
