#pragma once
// What the render loops' batching needs of a renderer: its kind and how it draws one
// sub-mesh with a pass's channel bindings. The renderers of the mesh, sprite and particle
// modules derive from it.
#include <cstddef>
#include <cstdint>

#include "Runtime/Maths/Matrix4x4.h"

struct ShaderChannelBindings;

enum RendererType
{
    kRendererNone = 0,
    kRendererMesh = 1,
    kRendererSprite = 4,
    kRendererParticleSystem = 8,
};

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType) : m_RendererType(rendererType) {}
    virtual ~BaseRenderer() = default;

    virtual void Render(int subsetIndex, const ShaderChannelBindings& bindings) = 0;
    // The particle system renderer's render mode (4 draws mesh particles); 0 for others.
    virtual int GetParticleRenderMode() const { return 0; }

    int GetRendererType() const { return m_RendererType; }

protected:
    int32_t m_RendererType;
};

// One draw waiting in a BatchRenderer.
struct BatchInstanceData
{
    Matrix4x4f xform;
    BaseRenderer* renderer;
    int32_t subsetIndex;
    uint32_t xformType;
};

// The draw-many routine of a renderer kind; the mesh, sprite and particle modules install
// theirs. Without one the entries are drawn one by one.
typedef void (*RenderMultipleFunction)(const BatchInstanceData* entries, size_t count,
                                       const ShaderChannelBindings& bindings);
void SetRenderMultipleFunction(int rendererType, RenderMultipleFunction function);
RenderMultipleFunction GetRenderMultipleFunction(int rendererType);

// Sets the device's world matrix and transform type for one object.
void SetupObjectMatrix(const Matrix4x4f& matrix, uint32_t transformType);
