/*
 * Draws the sky as a cube centred on the camera and registers the component class that can
 * override its material. The installed step, RenderCameraSky, picks a material with
 * GetCameraMaterial and passes it to RenderSkybox, which places the cube, swaps the projection and
 * draws according to the material's pass count. The view matrix is not set here, so the device
 * must already hold the camera's; in stereo it must hold the projection too.
 */
#include "Runtime/Camera/Rendering/Skybox.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

const float Skybox::kCubeVertices[24][5] = {
    {-1, 1, 1, 0, 1},   {1, 1, 1, 1, 1},    {1, -1, 1, 1, 0},   {-1, -1, 1, 0, 0},
    {1, 1, -1, 0, 1},   {-1, 1, -1, 1, 1},  {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    {1, 1, 1, 0, 1},    {1, 1, -1, 1, 1},   {1, -1, -1, 1, 0},  {1, -1, 1, 0, 0},
    {-1, 1, -1, 0, 1},  {-1, 1, 1, 1, 1},   {-1, -1, 1, 1, 0},  {-1, -1, -1, 0, 0},
    {-1, 1, -1, 0, 1},  {1, 1, -1, 1, 1},   {1, 1, 1, 1, 0},    {-1, 1, 1, 0, 0},
    {-1, -1, 1, 0, 1},  {1, -1, 1, 1, 1},   {1, -1, -1, 1, 0},  {-1, -1, -1, 0, 0},
};

namespace SkyboxUnit
{
// The device's matrices, put back on every way out of a sky draw.
struct MatrixStateSaver
{
    Matrix4x4f world, view, projection;
    // Reads all three matrices at construction, so it has to be created before the first
    // SetWorldMatrix of the draw.
    explicit MatrixStateSaver(GfxDevice& d) : device(d)
    {
        device.GetWorldMatrix(world);
        device.GetViewMatrix(view);
        device.GetProjectionMatrix(projection);
    }
    ~MatrixStateSaver()
    {
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    MatrixStateSaver(const MatrixStateSaver&) = delete;
    MatrixStateSaver& operator=(const MatrixStateSaver&) = delete;
    GfxDevice& device;
};

// Maps a point p to p * scale + position; the position itself is not scaled. With scale 10 and
// position (1, 2, 3) the corner (1, 1, 1) lands on (11, 12, 13).
Matrix4x4f TranslateScale(const Vector3f& position, float scale)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(scale, scale, scale));
    m.Get(0, 3) = position.x;
    m.Get(1, 3) = position.y;
    m.Get(2, 3) = position.z;
    return m;
}

void RegisterRecord()
{
    // The base class needs its record before Skybox can name it as its parent.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Skybox::kClassId, Behaviour::kClassId, Skybox::GetClassStringStatic(), sizeof(Skybox),
                  &ProduceObjectOf<Skybox>, false);
}

Material* ResolveMaterial(int32_t instanceID)
{
    // The cast turns a reference to an object of another type into null, so callers test for null
    // only.
    return instanceID != 0 ? dynamic_cast<Material*>(PPtrResolve(instanceID)) : nullptr;
}

void RenderCameraSky(Camera& camera)
{
    Skybox::RenderSkybox(Skybox::GetCameraMaterial(camera), camera);
}
} // namespace SkyboxUnit

// With w = -z, a point at z = -nearPlane gets depth (0.999999 - 1.999999) * nearPlane / nearPlane
// = -1, and a point far away tends to 0.999999. That stays just under 1, so distant sky is not
// clipped by the far plane however large the cube is.
Matrix4x4f Skybox::InfiniteProjection(const Matrix4x4f& projection, float nearPlane)
{
    Matrix4x4f p = projection;
    p.Get(2, 2) = -0.999999f;
    p.Get(3, 2) = -1.0f;
    p.Get(2, 3) = -1.999999f * nearPlane;
    return p;
}

Skybox::Skybox(MemoryLabel label, int mode) : Behaviour(label, mode) {}

Material* Skybox::GetMaterial() const
{
    return SkyboxUnit::ResolveMaterial(m_CustomSkybox.instanceID);
}

Material* Skybox::GetCameraMaterial(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObject();
    Skybox* own = gameObject != nullptr ? dynamic_cast<Skybox*>(gameObject->FindComponentExact(kClassId)) : nullptr;
    // A disabled component, or an enabled one whose material does not resolve, falls through to
    // the scene's material.
    if (own != nullptr && own->GetEnabled())
        if (Material* material = own->GetMaterial())
            return material;
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? SkyboxUnit::ResolveMaterial(settings->GetSkyboxMaterialID()) : nullptr;
}

void Skybox::RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    SkyboxUnit::MatrixStateSaver saver(device);
    const Vector3f position = camera.GetPosition();
    if (camera.IsStereoEnabled())
    {
        // Corners of the cube stay inside the far plane.
        const float scale = camera.GetFar() * 0.99f * 0.57735026f;
        // The factor 0.57735026 is 1 / sqrt(3), since a corner lies sqrt(3) * scale from the
        // centre. A far plane of 1000 gives a scale of about 571.6 and corners at 990. The
        // device's projection is kept in this branch.
        device.SetWorldMatrix(SkyboxUnit::TranslateScale(position, scale));
    }
    else
    {
        // The near plane is pulled in and the cube pushed out: near 0.3 and far 1000 give 0.003
        // and faces 10000 away. This works only with the projection that has no far plane.
        const float nearPlane = camera.GetNear() * 0.01f;
        const float scale = camera.GetFar() * 10.0f;
        Matrix4x4f projection;
        if (!camera.GetOrthographic())
            camera.CalculateProjectionWithNearPlane(projection, nearPlane);
        device.SetWorldMatrix(SkyboxUnit::TranslateScale(position, scale));
        // An orthographic camera skips the calculation above, so its sky starts from the default
        // matrix and not from the camera's own projection.
        device.SetProjectionMatrix(InfiniteProjection(projection, nearPlane));
    }

    const int passes = material->GetPassCount();
    if (passes == 6)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        const uint32_t channels = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
        for (int face = 0; face < 6; ++face)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            // A face that gets no buffer space is left out; the other faces are still drawn.
            if (!vbo.GetChunk(channels, 4, 0, kPrimitiveQuads, &vertices, &indices))
                continue;
            // Four consecutive rows of the table make one face: 20 floats, position then texture
            // coordinate, matching the order of the requested channels.
            std::memcpy(vertices, kCubeVertices[face * 4], sizeof(float) * 5 * 4);
            vbo.ReleaseChunk(4, 0);
            const ShaderChannelBindings* bindings = material->SetPassWithSubShader(face, shader, 0);
            if (bindings != nullptr)
                vbo.DrawChunk(*bindings);
        }
        return;
    }
    for (int pass = 0; pass < passes; ++pass)
    {
        material->SetPassWithSubShader(pass, shader, 0);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& v : kCubeVertices)
        {
            // The texture coordinate has to be set before the vertex it belongs to, because
            // ImmediateVertex emits the vertex with the current values.
            device.ImmediateTexCoordAll(v[0], v[1], v[2]);
            device.ImmediateVertex(v[0], v[1], v[2]);
        }
        device.ImmediateEnd();
    }
}

void InstallSkyboxRendering()
{
    SetSkyboxRenderFunction(&SkyboxUnit::RenderCameraSky);
}

void RegisterSkyboxClass()
{
    AddClassRegistration(Skybox::kClassId, &SkyboxUnit::RegisterRecord, nullptr, nullptr, nullptr);
}
