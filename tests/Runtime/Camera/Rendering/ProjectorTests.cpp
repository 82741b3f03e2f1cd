/*
 * Checks a projector's matrices, its parameter clamping and the pixels it darkens. The first test
 * sends points through the matrices with the small helpers below and compares them with values
 * worked out by hand, so it draws nothing. The second pushes degenerate settings through the
 * consistency check without a scene. The third renders a small scene again and again, changing one
 * setting at a time and reading pixels back, so each step relies on the state left by the one
 * before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Rendering/Projector.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

using rendering_test::Scene;

namespace
{
// Multiplies by the upper three rows with an implied w of 1 and does no perspective divide. For a
// perspective matrix the caller divides by ApplyW; for affine ones the result is final.
Vector3f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// The fourth row of the same product: the divisor for the results of Apply.
float ApplyW(const Matrix4x4f& m, const Vector3f& p)
{
    return m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
}

// Builds the holder first, because the component takes its place and direction from the transform.
// Gives null when the component cannot be added, so callers assert on it; they also destroy the
// holder, through GetGameObject.
Projector* AddProjector(const Vector3f& position, const Vector3f& euler)
{
    GameObject* holder = CreateGameObject("Projector", "Transform", nullptr);
    GetTransformOf(holder)->SetPosition(position);
    GetTransformOf(holder)->SetLocalEulerAngles(euler);
    std::string error;
    return dynamic_cast<Projector*>(AddComponentByClassName(*holder, "Projector", &error));
}
}

TEST(Projector, MatricesMapTheFrustumToTextureDistanceAndClipSpace)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    // A projector at (1, 2, 3) looking along +x (turned 90 degrees about y), scaled (ignored).
    Projector* projector = AddProjector(Vector3f(1, 2, 3), Vector3f(0, 90, 0));
    ASSERT_NE(projector, nullptr);
    // The expected values below are plain world distances, so a scale of 3 leaking into the
    // matrices would break them.
    GetTransformOf(projector->GetGameObject())->SetLocalScale(Vector3f(3, 3, 3));
    const ProjectorRenderSettings settings = projector->SetupProjectorSettings(nullptr);

    // On the axis at distance 50: the middle of the texture, 0.5 of the far distance, and
    // (50 - 0.1) / 99.9 of the near-to-far range.
    const Vector3f onAxis(51, 2, 3);
    // The point lies 50 units ahead of x = 1, so with the divide both texture coordinates come to
    // 0.5.
    const Vector3f uv = Apply(settings.projectorMatrix, onAxis);
    const float w = ApplyW(settings.projectorMatrix, onAxis);
    EXPECT_NEAR(uv.x / w, 0.5f, 1e-5f);
    EXPECT_NEAR(uv.y / w, 0.5f, 1e-5f);
    EXPECT_NEAR(Apply(settings.distanceMatrix, onAxis).x, 0.5f, 1e-5f);
    EXPECT_NEAR(Apply(settings.clipMatrix, onAxis).x, (50.0f - 0.1f) / 99.9f, 1e-5f);
    // At the top edge of the 60 degree frustum the texture's v is 1; behind the projector the
    // distance is negative.
    const float top = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // Ten units ahead the half height is 10 x tan 30 = 5.77, which puts the point at y = 7.77.
    const Vector3f upper(11, 2 + top, 3);
    EXPECT_NEAR(Apply(settings.projectorMatrix, upper).y / ApplyW(settings.projectorMatrix, upper), 1.0f, 1e-4f);
    // x = -5 is 6 units behind the projector, about -0.06 of the far distance of 100.
    EXPECT_LT(Apply(settings.distanceMatrix, Vector3f(-5, 2, 3)).x, 0.0f);

    // Orthographic: the box is aspect x size wide.
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(2.0f);
    projector->SetAspectRatio(2.0f);
    const ProjectorRenderSettings ortho = projector->SetupProjectorSettings(nullptr);
    // Half the height is 2 and half the width 2 x 2 = 4. Turned to face +x, the projector has its
    // right along -z, so u = 1 lies at z = -1. No divide by w is needed here.
    const Vector3f corner(11, 4, 3 - 4);
    EXPECT_NEAR(Apply(ortho.projectorMatrix, corner).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Apply(ortho.projectorMatrix, corner).y, 1.0f, 1e-5f);
    DestroyObjectImmediately(projector->GetGameObject());
}

TEST(Projector, ConsistencyKeepsTheProjectionSolvable)
{
    rendering_test::StartClasses();
    Projector* projector = dynamic_cast<Projector*>(ProduceObject(Projector::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(projector, nullptr);
    projector->SetDefaultValues();
    // Zero planes, angle and aspect would each make the projection matrix singular. The near plane
    // is raised to 0.01 first and the far one then kept 0.01 beyond it, hence 0.02.
    projector->SetNearClipPlane(0.0f);
    projector->SetFarClipPlane(0.0f);
    projector->SetFieldOfView(0.0f);
    projector->SetAspectRatio(-0.0f);
    projector->CheckConsistency();
    EXPECT_FLOAT_EQ(projector->GetNearClipPlane(), 0.01f);
    EXPECT_FLOAT_EQ(projector->GetFarClipPlane(), 0.02f);
    EXPECT_FLOAT_EQ(projector->GetFieldOfView(), 0.00000001f);
    EXPECT_GT(projector->GetAspectRatio(), 0.0f);

    projector->SetOrthographic(true);
    projector->SetNearClipPlane(5.0f);
    projector->SetFarClipPlane(5.0f);
    // A size too close to zero is pushed out to 0.00000001 with its sign kept, so a negative size
    // stays negative.
    projector->SetOrthographicSize(-1e-12f);
    projector->CheckConsistency();
    EXPECT_FLOAT_EQ(projector->GetFarClipPlane(), 5.01f);
    EXPECT_FLOAT_EQ(projector->GetOrthographicSize(), -0.00000001f);
    // In orthographic mode the far plane may lie below the near one. At 4.995 against 5 the gap is
    // too small, so it is widened on the side it is already on, to 4.99.
    projector->SetFarClipPlane(4.995f);
    projector->CheckConsistency();
    EXPECT_FLOAT_EQ(projector->GetFarClipPlane(), 4.99f);
    DestroyObjectImmediately(projector);
}

TEST(Projector, BlobDarkensTheReceiversItTouchesAtItsQueue)
{
    Scene scene(3);
    ASSERT_TRUE(scene.Started()) << "OpenGL ES 3 on Mesa: " << scene.Error();
    Material* white = scene.MakeMaterial(scene.LoadShader("Unlit-Color.shader"), ColorRGBAf(1, 1, 1, 1));
    Camera* camera = scene.AddCamera(Vector3f(0, 0, -4), kRenderPathForward);
    MeshRenderer* floor = scene.AddMesh("Floor", kPrimitiveQuad, Vector3f(0, 0, 0), Vector3f(6, 6, 1), white);
    // Stands half a unit in front of the floor. From the camera 3.5 units away its centre falls on
    // about pixel (40, 40), the one read below.
    MeshRenderer* ignored =
        scene.AddMesh("Ignored", kPrimitiveQuad, Vector3f(0.5f, 0.5f, -0.5f), Vector3f(0.6f, 0.6f, 1), white);
    ignored->GetGameObject()->SetLayer(3);
    (void)floor;

    // Looking along +z from in front of the floor, a 2 x 2 orthographic box on its middle.
    Projector* projector = AddProjector(Vector3f(0, 0, -2), Vector3f(0, 0, 0));
    ASSERT_NE(projector, nullptr);
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(1.0f);
    projector->SetNearClipPlane(0.1f);
    projector->SetFarClipPlane(5.0f);
    // The mask has one bit for each layer; bit 3 is the layer given to the small quad.
    projector->SetIgnoreLayers(1u << 3);
    EXPECT_EQ(projector->GetRenderQueueKey(), 2501) << "no material";
    Material* blob = scene.MakeMaterial(scene.LoadShader("Projector-Blob.shader"), ColorRGBAf(0.25f, 0.25f, 0.25f, 1));
    projector->SetMaterialID(blob->GetInstanceID());
    EXPECT_EQ(projector->GetRenderQueueKey(), 3000) << "the material's queue";

    scene.Render();
    // A quarter of 255 is about 64. The box reaches 1 unit from the middle, while pixel 60 sees
    // the floor about 2 units out and stays white.
    EXPECT_NEAR(scene.Pixel(32, 32)[0], 64, 4) << "the blob's middle";
    EXPECT_LT(scene.Pixel(32, 38)[0], 200) << "on the way out of the blob";
    EXPECT_EQ(scene.Pixel(60, 32)[0], 255) << "outside the frustum";
    EXPECT_EQ(scene.Pixel(40, 40)[0], 255) << "the ignored layer's quad";
    projector->SetIgnoreLayers(0);
    scene.Render();
    EXPECT_LT(scene.Pixel(40, 40)[0], 200) << "the quad receives the blob once its layer is not ignored";

    // A camera rendering with a replacement shader draws no projectors.
    camera->SetReplacementShader(scene.LoadShader("Unlit-Color.shader")->GetInstanceID(), std::string());
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32)[0], 255) << "replacement-shader render";
    camera->ResetReplacementShader();

    // A projector on a layer the camera does not render draws nothing.
    projector->GetGameObject()->SetLayer(4);
    // Clears only bit 4, so the floor is still drawn, and white shows that just the projector was
    // left out.
    camera->SetCullingMask(~(1u << 4));
    scene.Render();
    EXPECT_EQ(scene.Pixel(32, 32)[0], 255);
    DestroyObjectImmediately(projector->GetGameObject());
}
