// Internal calls of Renderer (materials, static batching, lightmap, shadow, light-probe and
// sorting settings, matrices and bounds) and of LightmapSettings.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace RenderingBindings
{
namespace
{
// get_bounds writes an AABB through the address of the managed Bounds, so both layouts have to
// agree byte for byte. Six 4-byte floats make 24; a field added to AABB would make the native
// store run past the caller's value.
static_assert(sizeof(AABB) == 24, "managed Bounds is centre and extents, six floats");
// The same guard for the tiling and offset, which cross by address in both directions: four 4-byte
// floats are 16 bytes.
static_assert(sizeof(LightmapTilingOffset) == 16, "managed Vector4 is four floats");

// The managed LightmapData: its two texture references follow the object header in
// declaration order.
struct ManagedLightmapData : tressel::Object
{
    // The order of these two fields is a contract with the managed class.
    // LightmapSettings_set_lightmaps reinterprets array elements as this struct, so swapping them
    // would exchange the two textures without any compile error.
    ScriptingObjectPtr lightmap;
    ScriptingObjectPtr indirectLightmap;
};

// Strict this: a null, dead or non-renderer object raises System.NullReferenceException.
::Renderer& ThisRenderer(ScriptingObjectPtr self)
{
    ::Renderer* renderer = dynamic_cast<::Renderer*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // dynamic_cast gives null both for a null input and for an object of another class, so one
    // test covers both cases.
    if (renderer == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    // The dereference relies on the raise above not returning.
    return *renderer;
}

// Turns a by-address argument into a reference, raising a managed null reference instead of
// touching address zero. It serves inputs as well as outputs: the lightmap tiling setter reads its
// value through it.
template <class T>
T& RendererOut(T* pointer)
{
    if (pointer == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return *pointer;
}

// The instance identifier of a live object the managed reference resolves to; 0 for null,
// destroyed or never-bound references.
int32_t ResolvedInstanceID(ScriptingObjectPtr object)
{
    ::Object* native = ScriptApi::ObjectFromManaged<::Object>(object);
    return native != nullptr ? native->GetInstanceID() : 0;
}

// Finds the element class for material arrays, first by class identifier in the scripting manager,
// then by name in the engine assembly. The name lookup also covers the case where there is no
// manager at all, so the manager is tested before it is used.
ScriptingClassPtr MaterialArrayClass()
{
    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr klass = manager != nullptr ? manager->ClassForClassID(::Material::kClassId) : nullptr;
    return klass != nullptr ? klass : ScriptApi::FindClassInEngineAssembly("Material", true);
}

// Both material array getters build their result here. A class that neither lookup finds ends in a
// managed exception, so NewArray is not reached with a null element class.
ScriptingArrayPtr NewMaterialArray(int length)
{
    ScriptingClassPtr klass = MaterialArrayClass();
    if (klass == nullptr)
        ScriptApi::RaiseMovraException("The managed Material class is not loaded");
    return ScriptApi::NewArray(klass, length);
}

// One material into slot 0: a renderer with at most one slot ends with exactly one, a
// renderer with more keeps them. No material instance is made.
void AssignFirstMaterial(::Renderer& renderer, ScriptingObjectPtr material)
{
    // Zero slots grow to one and one stays one. A renderer with three slots keeps three, and only
    // slot 0 changes below, so the materials in slots 1 and 2 survive.
    if (renderer.GetMaterialCount() <= 1)
        renderer.SetMaterialCount(1);
    // The identifier is taken through GetInstanceID here, while AssignMaterials goes through
    // ResolvedInstanceID and so stores 0 for a material that no longer resolves.
    renderer.SetMaterial(0, ScriptApi::GetInstanceID(material));
}

// Every slot from the array; entries that no longer resolve leave their slot empty.
void AssignMaterials(::Renderer& renderer, ScriptingArrayPtr materials)
{
    // A null array counts as an empty one, which leaves the renderer without slots. Only
    // set_sharedMaterials can get here with null, because set_materials raises first.
    const int count = materials != nullptr ? static_cast<int>(ScriptApi::ArrayLength(materials)) : 0;
    // The count is set before the loop so that each slot exists when it is written. It also
    // shrinks: an array of two on a renderer with five slots leaves two.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
        renderer.SetMaterial(i, ResolvedInstanceID(ScriptApi::ReadArrayElement(materials, i)));
}

// Shared by both matrix getters; the flag picks the direction.
Matrix4x4f RenderingMatrix(::Renderer& renderer, bool worldToLocal)
{
    Matrix4x4f matrix;
    // Identity is the answer for a renderer that has no transform for rendering, so the caller
    // gets a usable matrix and not an error.
    matrix.SetIdentity();
    if (Transform* transform = renderer.GetTransformForRendering())
        matrix = worldToLocal ? transform->GetWorldToLocalMatrix() : transform->GetLocalToWorldMatrix();
    return matrix;
}

// The world bounds of what draws the game object, zero when nothing does.
AABB WorldBoundsFromScript(Movra::GameObject* gameObject)
{
    return GetWorldBoundsFromScript(gameObject);
}

} // namespace

// ---- Renderer ----

void Renderer_set_staticBatchRootTransform(ScriptingObjectPtr self, ScriptingObjectPtr root)
{
    // The root is handed over as an instance identifier, not as a pointer to the transform.
    ThisRenderer(self).SetStaticBatchRootID(ScriptApi::GetInstanceID(root));
}

int32_t Renderer_get_staticBatchIndex(ScriptingObjectPtr self)
{
    return ThisRenderer(self).GetStaticBatchIndex();
}

// Makes room for the slot before writing to it, and never removes slots. Index 3 on a renderer
// with two slots needs four, so the count becomes 4; index 1 needs two and the count stays.
void Renderer_SetSubsetIndex(ScriptingObjectPtr self, int32_t index, int32_t subsetIndex)
{
    ::Renderer& renderer = ThisRenderer(self);
    // Widened so that the largest index cannot overflow; a negative index adds no slot.
    const int64_t needed = static_cast<int64_t>(index) + 1;
    if (needed > renderer.GetMaterialCount())
        renderer.SetMaterialCount(static_cast<int>(needed));
    // The subset travels as an unsigned number, so a managed -1 arrives as 4294967295.
    renderer.SetSubsetIndex(index, static_cast<uint32_t>(subsetIndex));
}

bool Renderer_get_isPartOfStaticBatch(ScriptingObjectPtr self)
{
    // Batch index 0 stands for not batched; any other value answers true.
    return ThisRenderer(self).GetStaticBatchIndex() != 0;
}

void Renderer_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    ::Renderer& renderer = ThisRenderer(self);
    // The renderer is resolved in its own statement above, so a bad self is reported before a null
    // output address. The by-address accessors below keep the same order.
    RendererOut(value) = RenderingMatrix(renderer, true);
}

void Renderer_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    ::Renderer& renderer = ThisRenderer(self);
    RendererOut(value) = RenderingMatrix(renderer, false);
}

// These pairs hold no state of their own: each call resolves the renderer strictly and forwards
// the value unchanged.
bool Renderer_get_enabled(ScriptingObjectPtr self) { return ThisRenderer(self).GetEnabled(); }
void Renderer_set_enabled(ScriptingObjectPtr self, bool value) { ThisRenderer(self).SetEnabled(value); }
bool Renderer_get_castShadows(ScriptingObjectPtr self) { return ThisRenderer(self).GetCastShadows(); }
void Renderer_set_castShadows(ScriptingObjectPtr self, bool value) { ThisRenderer(self).SetCastShadows(value); }
bool Renderer_get_receiveShadows(ScriptingObjectPtr self) { return ThisRenderer(self).GetReceiveShadows(); }
void Renderer_set_receiveShadows(ScriptingObjectPtr self, bool value) { ThisRenderer(self).SetReceiveShadows(value); }

// Asks the renderer for the material instance of slot 0, where get_sharedMaterial only wraps the
// material already assigned. The two getters are not interchangeable.
ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(ThisRenderer(self).GetMaterialInstance(0));
}

// Does exactly what set_sharedMaterial does. The material and sharedMaterial properties differ
// only in their getters.
void Renderer_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    AssignFirstMaterial(ThisRenderer(self), material);
}

ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    ::Renderer& renderer = ThisRenderer(self);
    // Without slots there is no entry 0 to read, so the answer is null before GetMaterialID is
    // asked.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return GetScriptingWrapperForInstanceID(renderer.GetMaterialID(0));
}

void Renderer_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    AssignFirstMaterial(ThisRenderer(self), material);
}

// One element per slot, in slot order, so an index in the array is the slot index that
// set_sharedMaterials will use. A renderer without slots gives an empty array, not null.
ScriptingArrayPtr Renderer_get_sharedMaterials(ScriptingObjectPtr self)
{
    ::Renderer& renderer = ThisRenderer(self);
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = NewMaterialArray(count);
    for (int i = 0; i < count; ++i)
        ScriptApi::SetArrayElementRef(array, i, GetScriptingWrapperForInstanceID(renderer.GetMaterialID(i)));
    return array;
}

// Null is accepted and empties the renderer, unlike in set_materials.
void Renderer_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    AssignMaterials(ThisRenderer(self), materials);
}

ScriptingArrayPtr Renderer_get_materials(ScriptingObjectPtr self)
{
    ::Renderer& renderer = ThisRenderer(self);
    // The count is read once and used for both the array length and the loop bound, so the two
    // cannot disagree while material instances are being requested.
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = NewMaterialArray(count);
    for (int i = 0; i < count; ++i)
        ScriptApi::SetArrayElementRef(array, i, GetScriptingWrapper(renderer.GetMaterialInstance(i)));
    return array;
}

void Renderer_set_materials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    ::Renderer& renderer = ThisRenderer(self);
    // Without this test AssignMaterials would take null for an empty list and remove every slot.
    if (materials == nullptr)
        ScriptApi::RaiseNullReference("material array is null");
    AssignMaterials(renderer, materials);
}

void Renderer_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* value)
{
    ::Renderer& renderer = ThisRenderer(self);
    // The bounds are asked of the game object, not of this renderer, so the result depends on what
    // GetWorldBoundsFromScript finds on that object.
    RendererOut(value) = WorldBoundsFromScript(renderer.GetGameObject());
}

int32_t Renderer_get_lightmapIndex(ScriptingObjectPtr self) { return ThisRenderer(self).GetLightmapIndex(); }
void Renderer_set_lightmapIndex(ScriptingObjectPtr self, int32_t index) { ThisRenderer(self).SetLightmapIndex(index); }

void Renderer_INTERNAL_get_lightmapTilingOffset(ScriptingObjectPtr self, LightmapTilingOffset* value)
{
    ::Renderer& renderer = ThisRenderer(self);
    RendererOut(value) = renderer.GetLightmapTilingOffset();
}

void Renderer_INTERNAL_set_lightmapTilingOffset(ScriptingObjectPtr self, const LightmapTilingOffset* value)
{
    ::Renderer& renderer = ThisRenderer(self);
    // The const_cast is there to reuse the null check of RendererOut; nothing in this body writes
    // through the pointer.
    renderer.SetLightmapTilingOffset(RendererOut(const_cast<LightmapTilingOffset*>(value)));
}

bool Renderer_get_isVisible(ScriptingObjectPtr self) { return ThisRenderer(self).IsVisibleInScene(); }
bool Renderer_get_useLightProbes(ScriptingObjectPtr self) { return ThisRenderer(self).GetUseLightProbes(); }
void Renderer_set_useLightProbes(ScriptingObjectPtr self, bool value) { ThisRenderer(self).SetUseLightProbes(value); }

ScriptingObjectPtr Renderer_get_lightProbeAnchor(ScriptingObjectPtr self)
{
    return GetScriptingWrapperForInstanceID(ThisRenderer(self).GetLightProbeAnchorID());
}

void Renderer_set_lightProbeAnchor(ScriptingObjectPtr self, ScriptingObjectPtr anchor)
{
    ThisRenderer(self).SetLightProbeAnchorID(ScriptApi::GetInstanceID(anchor));
}

ScriptingStringPtr Renderer_get_sortingLayerName(ScriptingObjectPtr self)
{
    const ::Renderer& renderer = ThisRenderer(self);
    // Layer 0 reads as an empty name without its stored name being asked for. The test uses
    // GetSortingLayer, which is a different accessor from the user identifier that sortingLayerID
    // exposes.
    return ScriptApi::NewString(renderer.GetSortingLayer() != 0 ? renderer.GetSortingLayerName().c_str() : "");
}

void Renderer_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A null name is treated as an empty one, so StringToUtf8 is never called with null here.
    ThisRenderer(self).SetSortingLayerName(name != nullptr ? ScriptApi::StringToUtf8(name) : std::string());
}

int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    // The identifier is unsigned natively and signed in managed code. 4000000000 reads as
    // -294967296, and the cast in the setter turns that back into the same bits.
    return static_cast<int32_t>(ThisRenderer(self).GetSortingLayerUserID());
}

void Renderer_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    ThisRenderer(self).SetSortingLayerUserID(static_cast<uint32_t>(id));
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self) { return ThisRenderer(self).GetSortingOrder(); }

void Renderer_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // The low 16 bits as a signed value: 40000 becomes -25536.
    ThisRenderer(self).SetSortingOrder(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(order))));
}

// ---- LightmapSettings ----

void LightmapSettings_set_lightmaps(ScriptingArrayPtr lightmaps)
{
    // A null array behaves like an empty one: the settings receive an empty list.
    const int count = lightmaps != nullptr ? static_cast<int>(ScriptApi::ArrayLength(lightmaps)) : 0;
    // The records are collected here and handed over only after the loop, so a null entry raises
    // before the current lightmaps have been touched.
    std::vector<LightmapData> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const ManagedLightmapData* entry =
            reinterpret_cast<const ManagedLightmapData*>(ScriptApi::ReadArrayElement(lightmaps, i));
        if (entry == nullptr)
            ScriptApi::RaiseNullReference("LightmapData at index %d is null", i);
        // A texture reference that does not resolve becomes identifier 0, so the record carries an
        // empty reference and the rest of the array is still applied.
        records[static_cast<size_t>(i)].m_Lightmap =
            PPtr<Texture2D>(ResolvedInstanceID(ScriptApi::ReadReference(&entry->lightmap)));
        records[static_cast<size_t>(i)].m_IndirectLightmap =
            PPtr<Texture2D>(ResolvedInstanceID(ScriptApi::ReadReference(&entry->indirectLightmap)));
    }
    // Without a settings object the collected records are dropped and nothing is reported.
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmaps(records);
}

namespace
{
struct RendererBodyEntry
{
    // Points at a string literal, which lives as long as the program, so the registry may keep the
    // pointer.
    const char* name;
    tressel::InternalCall body;
};
// Builds the managed name and the function from one token: set_enabled becomes
// "MovraEngine.Renderer::set_enabled" paired with Renderer_set_enabled. The part after the
// underscore must therefore be spelled exactly like the managed method.
#define RENDERER_BODY(name) {"MovraEngine.Renderer::" #name, tressel::InternalCallOf<&Renderer_##name>()}
// The last entry is written out by hand because the macro fixes the Renderer prefix.
const RendererBodyEntry kRendererBodies[] = {
    RENDERER_BODY(set_staticBatchRootTransform), RENDERER_BODY(get_staticBatchIndex), RENDERER_BODY(SetSubsetIndex),
    RENDERER_BODY(get_isPartOfStaticBatch), RENDERER_BODY(INTERNAL_get_worldToLocalMatrix),
    RENDERER_BODY(INTERNAL_get_localToWorldMatrix), RENDERER_BODY(get_enabled), RENDERER_BODY(set_enabled),
    RENDERER_BODY(get_castShadows), RENDERER_BODY(set_castShadows), RENDERER_BODY(get_receiveShadows),
    RENDERER_BODY(set_receiveShadows), RENDERER_BODY(get_material), RENDERER_BODY(set_material),
    RENDERER_BODY(get_sharedMaterial), RENDERER_BODY(set_sharedMaterial), RENDERER_BODY(get_sharedMaterials),
    RENDERER_BODY(set_sharedMaterials), RENDERER_BODY(get_materials), RENDERER_BODY(set_materials),
    RENDERER_BODY(INTERNAL_get_bounds), RENDERER_BODY(get_lightmapIndex), RENDERER_BODY(set_lightmapIndex),
    RENDERER_BODY(INTERNAL_get_lightmapTilingOffset), RENDERER_BODY(INTERNAL_set_lightmapTilingOffset),
    RENDERER_BODY(get_isVisible), RENDERER_BODY(get_useLightProbes), RENDERER_BODY(set_useLightProbes),
    RENDERER_BODY(get_lightProbeAnchor), RENDERER_BODY(set_lightProbeAnchor), RENDERER_BODY(get_sortingLayerName),
    RENDERER_BODY(set_sortingLayerName), RENDERER_BODY(get_sortingLayerID), RENDERER_BODY(set_sortingLayerID),
    RENDERER_BODY(get_sortingOrder), RENDERER_BODY(set_sortingOrder),
    {"MovraEngine.LightmapSettings::set_lightmaps", tressel::InternalCallOf<&LightmapSettings_set_lightmaps>()},
};
#undef RENDERER_BODY
// 36 Renderer entries and one for LightmapSettings. Adding or removing a body means changing this
// number too.
static_assert(sizeof(kRendererBodies) / sizeof(kRendererBodies[0]) == 37,
              "every internal call of Renderer and the lightmap setter have a body");

// The flag exists so that the lambda runs during static initialisation. The table is defined above
// it in the same unit, so it is ready by then.
const bool s_RendererBodiesRegistered = [] {
    for (const RendererBodyEntry& entry : kRendererBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Empty because only the reference matters: a call to it makes the linker keep this unit, and with
// it the static registration above.
void LinkRendererBindings() {}
} // namespace RenderingBindings
