#pragma once
// The sky: a material drawn around the camera after the opaque objects, filling every pixel no
// opaque object covered. A six-pass material draws six textured faces; any other draws one cube
// whose positions are its texture coordinates (a cube-map look-up).
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Scene/Behaviour.h"

class Camera;
class Material;

// A camera's own sky: on the camera's game object, it overrides the scene's sky material. It
// joins no update manager; cameras look it up when they draw.
class Skybox : public Behaviour
{
public:
    static constexpr int kClassId = 45;
    static const char* GetClassStringStatic() { return "Skybox"; }
    Skybox(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 0x800);
    }

    // The custom material, or null when none is set or the reference is broken.
    Material* GetMaterial() const;
    int32_t GetMaterialID() const { return m_CustomSkybox.instanceID; }
    void SetMaterialID(int32_t materialID) { m_CustomSkybox.instanceID = materialID; }

    // The unit cube: 24 vertices, four per face in the order +z, -z, +x, -x, +y, -y (also the
    // order of a six-sided sky's passes); each x, y, z, u, v.
    static const float kCubeVertices[24][5];

    // Draws the sky for the camera with the material; nothing for a null material. The device's
    // world, view and projection matrices are as before afterwards.
    static void RenderSkybox(Material* material, Camera& camera);

    // The projection the sky is drawn with (no far plane): the given one with row 2 and the
    // bottom row's z entry replaced for a near plane of nearPlane.
    static Matrix4x4f InfiniteProjection(const Matrix4x4f& projection, float nearPlane);

    // The camera's sky material: an enabled Skybox component's material on the camera's game
    // object, else the scene's, from the render settings (may be null).
    static Material* GetCameraMaterial(Camera& camera);

private:
    LightAssetRef<&kRenderSettingsMaterialTypeName> m_CustomSkybox;
};

// Installs the sky as the camera rendering's skybox step.
void InstallSkyboxRendering();
// Registers Skybox (45); before RegisterAllClasses.
void RegisterSkyboxClass();
