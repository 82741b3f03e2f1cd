#pragma once
// Copies of materials carrying a stencil reference, shared per (base material, stencil id)
// with a count of holders, for graphics drawn under masks; and the two ways the library
// destroys engine objects in play and edit state.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"

namespace MovraEngine
{
struct Material;
struct Object;
} // namespace MovraEngine

namespace MovraEngine::UI
{
struct StencilMaterialEntry : tressel::Object
{
    Material* baseMaterial;
    Material* stencilMaterial;
    int32_t refCount;
    int32_t stencilId;
};

struct StencilMaterialCache
{
    // The stencil operation written on every copy: increment with saturation.
    static constexpr int32_t kIncrementSaturate = 3;
    // The comparison written on every copy (where the shader has it): equal.
    static constexpr int32_t kCompareEqual = 3;

    static Material* Acquire(Material* baseMaterial, int32_t stencilId);
    static void Release(Material* material);
    // The entries, oldest first (for tests and traces).
    static tressel::List<StencilMaterialEntry*>* Entries();
};

struct UICleanup
{
    static void DestroyDeferred(MovraEngine::Object* object);
    static void DestroyImmediateInEditor(MovraEngine::Object* object);
};

namespace detail
{
void LinkStencilMaterialCache();
}
} // namespace MovraEngine::UI
