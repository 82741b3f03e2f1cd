/*
 * Hands out copies of materials set up to draw under stencil masks, sharing one copy among callers
 * that ask for the same base material and stencil id. Acquire finds or builds the copy and counts
 * the use; Release takes the copy, not the base, and destroys it with its last use, so a
 * successful Acquire has to be paired with one Release. The UICleanup helpers choose between
 * immediate and ordinary destruction by how the application is running.
 */
#include "scripting-api/UI/Core/StencilMaterialCache.h"

#include <string>

#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// Not shown in the hierarchy, not saved.
constexpr int32_t kHiddenUnsaved = 13;

// No constructor is registered; Acquire fills these fields right after creating the entry.
ClassDef<StencilMaterialEntry> s_StencilMaterialEntry(kUIImageName, kUINamespace, "StencilMaterial/MatEntry",
                                                      [](ClassBuilder<StencilMaterialEntry>& c) {
    c.Field("baseMat", &StencilMaterialEntry::baseMaterial);
    c.Field("customMat", &StencilMaterialEntry::stencilMaterial);
    c.Field("count", &StencilMaterialEntry::refCount);
    c.Field("stencilID", &StencilMaterialEntry::stencilId);
});

tressel::List<StencilMaterialEntry*>* g_Entries = nullptr;

tressel::String* StencilText(const std::string& text) { return tressel::NewString(text.c_str()); }

std::string StencilNameOf(MovraEngine::Object* object) { return tressel::StringToUtf8(object->get_name()); }

// The index must be within the list. Removing 1 of 4 moves entries 2 and 3 down and clears slot 3,
// so the array no longer keeps the last entry reachable. Raising the version marks the list as
// modified for enumerators.
void RemoveEntryAt(tressel::List<StencilMaterialEntry*>* list, int32_t index)
{
    StencilMaterialEntry** items = list->items->Items();
    for (int32_t k = index; k + 1 < list->size; ++k)
        items[k] = items[k + 1];
    items[--list->size] = nullptr;
    ++list->version;
}
} // namespace

tressel::List<StencilMaterialEntry*>* StencilMaterialCache::Entries()
{
    if (g_Entries == nullptr)
    {
        g_Entries = tressel::NewList<StencilMaterialEntry*>();
        // The list is held by a native global, so the handle is what keeps the collector from
        // freeing it. The handle is not stored, and the list is never let go.
        tressel::NewGCHandle(g_Entries);
    }
    return g_Entries;
}

// Null means no copy was made and no use was counted, so there is nothing to release.
Material* StencilMaterialCache::Acquire(Material* baseMaterial, int32_t stencilId)
{
    if (stencilId <= 0 || !MovraEngine::Object::op_Implicit(baseMaterial))
        return nullptr;
    if (!baseMaterial->HasProperty(StencilText("_Stencil")))
    {
        Debug::LogWarning(StencilText("Material " + StencilNameOf(baseMaterial) +
                               " doesn't have a _Stencil property; it cannot be drawn under a mask."),
                          baseMaterial);
        return nullptr;
    }
    tressel::List<StencilMaterialEntry*>* entries = Entries();
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* entry = entries->items->Items()[i];
        // Both parts of the key must match: the same base under ids 1 and 3 gives two separate
        // copies, since the id is written into the material.
        if (MovraEngine::Object::op_Equality(entry->baseMaterial, baseMaterial) && entry->stencilId == stencilId)
        {
            ++entry->refCount;
            return entry->stencilMaterial;
        }
    }
    auto* entry = static_cast<StencilMaterialEntry*>(tressel::NewObject(tressel::ClassOf<StencilMaterialEntry>()));
    entry->refCount = 1;
    entry->baseMaterial = baseMaterial;
    entry->stencilMaterial = Material::New(baseMaterial);
    // For id 2 and a base called Wood the name reads "Stencil Id:2, Op:3 (Wood)".
    entry->stencilMaterial->set_name(
        StencilText("Stencil Id:" + std::to_string(stencilId) + ", Op:3 (" + StencilNameOf(baseMaterial) + ")"));
    entry->stencilMaterial->set_hideFlags(kHiddenUnsaved);
    entry->stencilId = stencilId;
    // The operation, comparison and write mask are optional in a shader, so they are set only
    // where the base has them. _Stencil was already checked above.
    if (baseMaterial->HasProperty(StencilText("_StencilOp")))
        entry->stencilMaterial->SetInt(StencilText("_StencilOp"), kIncrementSaturate);
    entry->stencilMaterial->SetInt(StencilText("_Stencil"), stencilId);
    // The copy must also test the masks' bits, and leave them alone, for the masks above to
    // clip it: with the shader's defaults (always pass, write every bit) nothing would be cut
    // and each masked graphic would change the bits its overlapping siblings test.
    if (baseMaterial->HasProperty(StencilText("_StencilComp")))
        entry->stencilMaterial->SetInt(StencilText("_StencilComp"), kCompareEqual);
    if (baseMaterial->HasProperty(StencilText("_StencilWriteMask")))
        entry->stencilMaterial->SetInt(StencilText("_StencilWriteMask"), 0);
    tressel::ListAdd(entries, entry);
    return entry->stencilMaterial;
}

void StencilMaterialCache::Release(Material* material)
{
    if (!MovraEngine::Object::op_Implicit(material))
        return;
    tressel::List<StencilMaterialEntry*>* entries = Entries();
    for (int32_t i = 0; i < entries->size; ++i)
    {
        StencilMaterialEntry* entry = entries->items->Items()[i];
        if (!MovraEngine::Object::op_Equality(entry->stencilMaterial, material))
            continue;
        // Compares the count before the decrement, so 1 means this was the last use. With 2 the
        // count drops to 1 and the copy stays.
        if (entry->refCount-- == 1)
        {
            UICleanup::DestroyImmediateInEditor(entry->stencilMaterial);
            entry->baseMaterial = nullptr;
            RemoveEntryAt(entries, i);
        }
        // A copy belongs to a single entry, so the search ends here; this also avoids walking on
        // through a list that was just shifted. A material the cache did not make matches nothing
        // and is ignored.
        return;
    }
}

void UICleanup::DestroyDeferred(MovraEngine::Object* object)
{
    if (!MovraEngine::Object::op_Implicit(object))
        return;
    if (!Application::get_isPlaying())
    {
        MovraEngine::Object::DestroyImmediate(object);
        return;
    }
    // Destroy may leave the object in place for a while, so a game object is detached first and
    // its former parent stops counting it as a child at once.
    if (tressel::IsInstanceOf(object, tressel::ClassOf<GameObject>()))
        static_cast<GameObject*>(object)->get_transform()->set_parent(nullptr);
    MovraEngine::Object::Destroy(object);
}

void UICleanup::DestroyImmediateInEditor(MovraEngine::Object* object)
{
    if (!MovraEngine::Object::op_Implicit(object))
        return;
    // Asks whether this is the editor, not whether it is playing, so play mode inside the editor
    // also destroys at once, unlike DestroyDeferred.
    if (Application::get_isEditor())
        MovraEngine::Object::DestroyImmediate(object);
    else
        MovraEngine::Object::Destroy(object);
}

namespace detail
{
// Empty; referring to it brings this object file and its class registration into the link.
void LinkStencilMaterialCache() {}
} // namespace detail
} // namespace MovraEngine::UI
