#pragma once
// Projectors: a material projected along the projector's frustum onto every visible renderer
// the frustum touches (blob shadows, decals). The projector is a camera renderable: camera
// rendering calls it at its material's queue, and it draws each touched renderer again with
// its material, giving the shaders the object's place in the projector's texture space.
#include <cstdint>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Scene/Behaviour.h"

class Material;
class Shader;

extern const char* const kProjectorMaterialTypeName;

struct ProjectorRenderSettings
{
    Matrix4x4f projectorMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
    Matrix4x4f worldToProjectorClip;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShaderIndex = 0;
    int passCount = 0;
};

class Projector : public Behaviour, public CameraRenderable
{
public:
    static constexpr int kClassId = 119;
    static const char* GetClassStringStatic() { return "Projector"; }
    Projector(MemoryLabel label, int mode);
    ~Projector() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
        transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
        transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
        transfer.Transfer(m_AspectRatio, "m_AspectRatio");
        transfer.Transfer(m_Orthographic, "m_Orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
        transfer.Transfer(m_Material, "m_Material", 0x800);
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    }

    void RenderRenderable(const CullResults& results) override;

    Matrix4x4f CalculateProjectionMatrix() const;
    // The matrices for the projector's current place (scale ignored) and the material.
    ProjectorRenderSettings SetupProjectorSettings(Material* material) const;
    // The render queue it draws at: the material's, with 2000 moved behind the opaque objects.
    int GetRenderQueueKey() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetAspectRatio() const { return m_AspectRatio; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    void SetIgnoreLayers(uint32_t mask) { m_IgnoreLayers.m_Bits = mask; }
    int32_t GetMaterialID() const { return m_Material.instanceID; }
    // Sets the material and takes the queue it asks for.
    void SetMaterialID(int32_t id);

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    BitField m_IgnoreLayers;
    LightAssetRef<&kProjectorMaterialTypeName> m_Material;
    bool m_InManager = false;
};

// Registers Projector (119); before RegisterAllClasses.
void RegisterProjectorClass();
