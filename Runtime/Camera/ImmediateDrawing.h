#pragma once
// Routines that draw a mesh at once with a given matrix, clear the current render target
// (the device clear, or a quad of the clear shader for a partial viewport), hand render
// states whose values may name shader properties to the device, and the matrix stack of
// the immediate-mode matrix calls.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"

class Mesh;
class VBO;
struct ShaderChannelBindings;

void DrawVBOSubMesh(VBO& vbo, Mesh& mesh, const ShaderChannelBindings& channels, int subMesh);
void DrawMeshSubset(const ShaderChannelBindings& channels, Mesh& mesh, int subMesh);
// subMesh -1 draws every sub-mesh, seen from the current camera when there is one; the
// device's view and world matrices are restored.
void DrawMeshWithMatrix(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh,
                        uint32_t transformType);
void DrawMeshAtPositionRotation(const ShaderChannelBindings& channels, Mesh& mesh, const Vector3f& position,
                                const Quaternionf& rotation, int subMesh);
void DrawMeshNowWithMatrix(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);

// Applies pass `pass` of the clear shader ("Internal-Clear.shader"); false when the shader is
// missing or its active sub-shader does not have exactly 8 passes. Tools that draw without the
// shader library put their own in (null: the clear shader again).
typedef bool (*ClearShaderPassFunction)(int pass);
void SetClearShaderPassFunction(ClearShaderPassFunction function);
ClearShaderPassFunction GetClearShaderPassFunction();

enum ClearFlags
{
    kClearColor = 1,
    kClearDepth = 2,
    kClearStencil = 4,
};

void ClearRenderTarget(uint32_t clearFlags, const float color[4], float depth, int stencil);
void ClearWithShader(uint32_t clearFlags, const float color[4]);

void SetBlendStateFromProperties(const DeviceBlendState* state, const ShaderPropertyRef& alphaRef,
                                 const Prismel::PropertySheet* sheet);
void SetMaterialFromProperties(const ShaderPropertyRef& ambient, const ShaderPropertyRef& diffuse,
                               const ShaderPropertyRef& specular, const ShaderPropertyRef& emissive,
                               const ShaderPropertyRef& shininess, const Prismel::PropertySheet* sheet);
void SetColorFromProperties(const ShaderPropertyRef& color, const Prismel::PropertySheet* sheet);
void EnableFogFromProperties(int fogMode, const ShaderPropertyRef& density, const ShaderPropertyRef& start,
                             const ShaderPropertyRef& color, const ShaderPropertyRef& end,
                             const Prismel::PropertySheet* sheet);

struct MatrixStack
{
    enum { kCapacity = 16 };
    MatrixStack();
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }
    Matrix4x4f m_Matrices[kCapacity];
    int m_Depth;
};
