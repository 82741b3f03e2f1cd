/*
 * Draws the sky through OpenGL ES 2 and 3 devices on Mesa and compares pixels read back, with a
 * few tests for the projection, the cube table and the stored form that need no device. A
 * rendering test builds a material from a cubemap or from generated shader text, stores its
 * instance ID in the scene's settings, turns a camera and renders. The colour in the middle then
 * tells which face or pass was drawn. Objects made on the way are recorded in the fixture, which
 * destroys them before the scene and its device go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Rendering/Skybox.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

using rendering_test::Scene;

namespace
{
// One pass per colour, each drawing its constant colour; six passes make a six-sided sky.
std::string ConstantPassesShader(const std::vector<std::string>& colors)
{
    // Culling is off because the camera looks at the faces from inside, and depth writes are off
    // so that the sky leaves the depth buffer alone.
    std::string text = "Shader \"Test/Constant Passes\" {\nSubShader {\n  Cull Off ZWrite Off Fog { Mode Off }\n";
    for (const std::string& color : colors)
    {
        text += "  Pass {\n    Program \"vp\" {\n";
        // Each pass carries a program for both device versions the suite runs on. The colour
        // string is pasted between the brackets of vec4, so it must be a GLSL argument list such
        // as "1.0, 0.0, 0.0, 1.0".
        text += "      SubProgram \"gles \" {\n        Bind \"vertex\" Vertex\n        Matrix 0 [glstate_matrix_mvp]\n"
                "\"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                "void main () { gl_Position = (glstate_matrix_mvp * _glesVertex); }\n#endif\n#ifdef FRAGMENT\n"
                "void main () { gl_FragData[0] = vec4(" +
                color + "); }\n#endif\n\"\n      }\n";
        text += "      SubProgram \"gles3 \" {\n        Bind \"vertex\" Vertex\n        Matrix 0 [glstate_matrix_mvp]\n"
                "\"!!GLES3#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                "void main () { gl_Position = (glstate_matrix_mvp * _glesVertex); }\n#endif\n#ifdef FRAGMENT\n"
                "layout(location = 0) out mediump vec4 _glesFragData;\nvoid main () { _glesFragData = vec4(" +
                color + "); }\n#endif\n\"\n      }\n";
        text += "    }\n  }\n";
    }
    // Without a fallback, no other shader's passes can stand in for these, so the colours on
    // screen come from the text above.
    text += "}\nFallback Off\n}\n";
    return text;
}

// The face colours of the test sky, in the device's face order +X, -X, +Y, -Y, +Z, -Z.
const uint8_t kFaceColors[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// Owns one scene per test, with the OpenGL ES major version as the parameter. Objects a test
// creates itself go through Keep, so that they are destroyed while the scene's device still
// exists.
class SkyboxMesaTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The scene is stored before the check because TearDown runs even when SetUp fails, and it
        // uses the pointer.
        m_Scene = std::make_unique<Scene>(GetParam());
        ASSERT_TRUE(m_Scene->Started()) << "OpenGL ES " << GetParam() << " on Mesa: " << m_Scene->Error();
    }
    void TearDown() override
    {
        // The settings drop their reference first, so that they never name a material that is
        // already destroyed.
        m_Scene->Settings().SetSkyboxMaterialID(0);
        // Last made goes first: a material is made after its shader and cubemap and so is
        // destroyed before them. IDs that no longer resolve are skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = PPtrResolve(*it))
                DestroyObjectImmediately(object);
        // The list is emptied because a test may call TearDown and SetUp itself and then go on
        // with the same fixture.
        m_Made.clear();
        m_Scene.reset();
    }
    template <class T>
    T* Keep(T* object)
    {
        // The ID is kept rather than the pointer, so an object destroyed elsewhere resolves to
        // null in TearDown instead of leaving a dangling pointer. The object is read here, so it
        // must not be null.
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // The shader is recorded before its text is set, so it is cleaned up whatever becomes of the
    // text.
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = Keep(dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault)));
        shader->SetScript(text, true);
        return shader;
    }
    Material* CubeSkyMaterial()
    {
        // Builds a 4 x 4 cubemap with one flat colour per face, so that a pixel names its face
        // wherever it hits and whichever mip level is sampled.
        Cubemap* cube = Keep(dynamic_cast<Cubemap*>(ProduceObject(Cubemap::kClassId, 0, 40, kCreateObjectDefault)));
        EXPECT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipMap, 6));
        for (int face = 0; face < 6; ++face)
        {
            ImageReference view;
            EXPECT_TRUE(cube->GetWriteImageReference(view, face, 0));
            view.ClearImage(ColorRGBA32(kFaceColors[face][0], kFaceColors[face][1], kFaceColors[face][2], 255), 3);
        }
        // Only level 0 was filled above. This derives the smaller levels and sends the texture to
        // the device, so it has to follow the last face.
        cube->RebuildMipMapsAndUpload();
        Shader* shader = Keep(m_Scene->LoadShader("Skybox-Cubed.shader"));
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        static FastPropertyName s_Tex("_Tex");
        material->SetTexture(s_Tex.index, cube);
        return material;
    }
    // A skybox camera at the origin, turned by the Euler angles.
    Camera* SkyCamera(const Vector3f& euler)
    {
        Camera* camera = m_Scene->AddCamera(Vector3f(0, 0, 0), kRenderPathForward);
        camera->SetClearFlags(kClearSkybox);
        GetTransformOf(camera->GetGameObject())->SetLocalEulerAngles(euler);
        // The camera has to be told that its transform changed. Tests that turn it again repeat
        // this call before they render, or the old view could be used.
        camera->OnTransformChanged();
        return camera;
    }
    // Compares red, green and blue but not alpha, with a tolerance of 3 out of 255 for rounding on
    // the device.
    static void ExpectColor(const std::vector<uint8_t>& pixel, const uint8_t* rgb, const char* what)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], rgb[c], 3) << what << ", channel " << c;
    }
    std::unique_ptr<Scene> m_Scene;
    // Instance IDs in the order of creation, which TearDown walks backwards.
    std::vector<int32_t> m_Made;
};
}

TEST(Skybox, InfiniteProjectionReplacesTheDepthRowsOnly)
{
    // The entries 1 to 16 all differ, so a value copied to another place is noticed.
    Matrix4x4f projection;
    for (int i = 0; i < 16; ++i)
        projection[i] = static_cast<float>(i + 1);
    const Matrix4x4f sky = Skybox::InfiniteProjection(projection, 0.003f);
    // A point at distance d gets the depth 0.999999 - 1.999999 x near / d, which stays below 1
    // however large d is. The sky is therefore not cut off by the far plane, whatever its scale.
    EXPECT_FLOAT_EQ(sky.Get(2, 2), -0.999999f);
    EXPECT_FLOAT_EQ(sky.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(sky.Get(2, 3), -1.999999f * 0.003f);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // These three entries are the ones checked above; the other thirteen, with the field
            // of view and any offset, must come through exactly.
            const bool replaced = (row == 2 && column == 2) || (row == 3 && column == 2) || (row == 2 && column == 3);
            if (!replaced)
            {
                EXPECT_EQ(sky.Get(row, column), projection.Get(row, column)) << row << ", " << column;
            }
        }
}

TEST(Skybox, CubeTableFacesAreOutwardQuadsInFaceOrder)
{
    // Each face's four corners share the face's axis coordinate; faces in the order +z, -z,
    // +x, -x, +y, -y.
    const int axis[6] = {2, 2, 0, 0, 1, 1};
    const float sign[6] = {1, -1, 1, -1, 1, -1};
    // The table holds 24 corners, four in a row per face. Face 2 is +x, for example, so corners 8
    // to 11 must all have x = 1.
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(Skybox::kCubeVertices[face * 4 + v][axis[face]], sign[face]) << face << "/" << v;
}

TEST_P(SkyboxMesaTest, CubeSkyShowsTheFaceTheCameraLooksAt)
{
    Material* material = CubeSkyMaterial();
    m_Scene->Settings().SetSkyboxMaterialID(material->GetInstanceID());
    // One camera serves all six directions. The case numbers index kFaceColors, which is in the
    // device's face order and not in the order of the vertex table.
    Camera* camera = SkyCamera(Vector3f(0, 0, 0));
    // Looking down +z (face 4), then +x (face 0), -x (face 1), up (face 2), down (face 3).
    struct Case
    {
        Vector3f euler;
        int face;
    };
    for (const Case& c : {Case{Vector3f(0, 0, 0), 4}, Case{Vector3f(0, 90, 0), 0}, Case{Vector3f(0, -90, 0), 1},
                          Case{Vector3f(-90, 0, 0), 2}, Case{Vector3f(90, 0, 0), 3}, Case{Vector3f(0, 180, 0), 5}})
    {
        GetTransformOf(camera->GetGameObject())->SetLocalEulerAngles(c.euler);
        camera->OnTransformChanged();
        // The pixel at 32, 32 is taken as the middle of the view, where the camera's own direction
        // meets the sky.
        m_Scene->Render();
        ExpectColor(m_Scene->Pixel(32, 32), kFaceColors[c.face], ("face " + std::to_string(c.face)).c_str());
    }
}

// The device of one scene goes and a new one comes, as between two tests or two player
// sessions: the new device draws with buffers of its own, not ones the old context owned.
TEST_P(SkyboxMesaTest, ASecondDeviceDrawsTheSkyAfterTheFirstWent)
{
    // The second round repeats the first with nothing kept from it, so a buffer cached from the
    // first device would show up here.
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
        {
            // TearDown destroys the first scene with its objects, and SetUp starts a new one. The
            // material is made inside the loop for that reason, and the test framework's own
            // TearDown later ends the second scene.
            TearDown();
            SetUp();
        }
        Material* material = CubeSkyMaterial();
        m_Scene->Settings().SetSkyboxMaterialID(material->GetInstanceID());
        SkyCamera(Vector3f(0, 90, 0));
        m_Scene->Render();
        ExpectColor(m_Scene->Pixel(32, 32), kFaceColors[0], round == 0 ? "first device" : "second device");
    }
}

TEST_P(SkyboxMesaTest, SkyFillsOnlyWhatOpaqueObjectsLeftAndNotForOtherClearFlags)
{
    Material* material = CubeSkyMaterial();
    m_Scene->Settings().SetSkyboxMaterialID(material->GetInstanceID());
    Camera* camera = SkyCamera(Vector3f(0, 0, 0));
    // Half grey is 0.5 x 255 = 127.5, read back as about 128. No face of the test sky has such a
    // value.
    Material* grey = m_Scene->MakeMaterial(m_Scene->LoadShader("Unlit-Color.shader"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    // A quad over the left half of the view, near the far plane: the sky must not cover it.
    camera->SetFar(50.0f);
    // Centred at x = -20 and 40 wide, the quad ends at x = 0, the middle of the view. At z = 40 it
    // lies just inside the far plane of 50, so a sky drawn with ordinary depth might cover it.
    m_Scene->AddMesh("Wall", kPrimitiveQuad, Vector3f(-20, 0, 40), Vector3f(40, 80, 1), grey);
    m_Scene->Render();
    const std::vector<uint8_t> wall = m_Scene->Pixel(8, 32);
    EXPECT_NEAR(wall[0], 128, 3);
    EXPECT_NEAR(wall[1], 128, 3);
    ExpectColor(m_Scene->Pixel(56, 32), kFaceColors[4], "beside the wall");

    // The sky material is still set in the scene's settings; only the clear flags keep it from
    // being drawn.
    camera->SetClearFlags(kClearSolidColor);
    m_Scene->Render();
    const std::vector<uint8_t> background = m_Scene->Pixel(56, 32);
    // The sum of three unsigned values is 0 only when each of them is 0.
    EXPECT_EQ(background[0] + background[1] + background[2], 0) << "solid colour clear draws no sky";
}

TEST_P(SkyboxMesaTest, SixPassSkyDrawsOneFacePerPassAndRestoresTheMatrices)
{
    const char* colors[6] = {"1.0, 0.0, 0.0, 1.0", "0.0, 1.0, 0.0, 1.0", "0.0, 0.0, 1.0, 1.0",
                             "1.0, 1.0, 0.0, 1.0", "1.0, 0.0, 1.0, 1.0", "0.0, 1.0, 1.0, 1.0"};
    Shader* shader = MakeShader(ConstantPassesShader(std::vector<std::string>(colors, colors + 6)));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    // The number of passes decides how the sky is drawn, so the directions below mean nothing
    // unless the shader gave exactly six.
    ASSERT_EQ(material->GetPassCount(), 6);
    m_Scene->Settings().SetSkyboxMaterialID(material->GetInstanceID());
    Camera* camera = SkyCamera(Vector3f(0, 0, 0));
    // Pass i draws face i of the table: +z, -z, +x, -x, +y, -y.
    struct Case
    {
        Vector3f euler;
        int pass;
    };
    // The same colours as kFaceColors, but indexed by pass. Turning by 90 degrees therefore shows
    // entry 2, blue, where the cubemap sky shows face 0, red.
    const uint8_t rgb[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    for (const Case& c : {Case{Vector3f(0, 0, 0), 0}, Case{Vector3f(0, 180, 0), 1}, Case{Vector3f(0, 90, 0), 2},
                          Case{Vector3f(0, -90, 0), 3}, Case{Vector3f(-90, 0, 0), 4}, Case{Vector3f(90, 0, 0), 5}})
    {
        GetTransformOf(camera->GetGameObject())->SetLocalEulerAngles(c.euler);
        camera->OnTransformChanged();
        m_Scene->Render();
        ExpectColor(m_Scene->Pixel(32, 32), rgb[c.pass], ("pass " + std::to_string(c.pass)).c_str());
    }

    // Drawn directly: world, view and projection are as before.
    GfxDevice& device = GetGfxDevice();
    // RenderSkybox is called here without a camera render around it, so the test opens and closes
    // the frame itself.
    device.BeginFrame();
    Matrix4x4f world, view, projection;
    // Three different matrices, so that one restored into another's place is noticed.
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetTranslate(Vector3f(0.5f, 0, 0));
    // Setting the view resets the world matrix: view first.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    // Both kinds of sky are drawn in turn, six passes and cubemap. The matrices are not set again
    // between them, so the second also depends on what the first restored.
    for (Material* sky : {material, CubeSkyMaterial()})
    {
        Skybox::RenderSkybox(sky, *camera);
        Matrix4x4f afterWorld, afterView, afterProjection;
        device.GetWorldMatrix(afterWorld);
        device.GetViewMatrix(afterView);
        device.GetProjectionMatrix(afterProjection);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FLOAT_EQ(afterWorld[i], world[i]) << i;
            EXPECT_FLOAT_EQ(afterView[i], view[i]) << i;
            EXPECT_FLOAT_EQ(afterProjection[i], projection[i]) << i;
        }
    }
    device.EndFrame();
}

// Red shows the sky's world scale (over 4000), green the projection's depth term -P[2][3]
// (times 20): what the sky was drawn with, read back as a colour.
static std::string SkyMatricesShader()
{
    // The words in capitals are placeholders for what differs between the two GLSL versions. GLSL
    // indexes a matrix by column first, so [3][2] in the shader is row 2, column 3, the term
    // called P[2][3].
    const std::string body =
        "#ifdef VERTEX\nATTR vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
        "uniform highp mat4 _Object2World;\nuniform highp mat4 glstate_matrix_projection;\nVOUT highp vec2 shown;\n"
        "void main () { shown = vec2(_Object2World[0][0] / 4000.0, -glstate_matrix_projection[3][2] * 20.0);\n"
        "  gl_Position = (glstate_matrix_mvp * _glesVertex); }\n#endif\n#ifdef FRAGMENT\nVIN highp vec2 shown;\n"
        "OUTDECL void main () { OUT = vec4(shown, 0.0, 1.0); }\n#endif\n";
    const auto variant = [&](bool three) {
        std::string text = body;
        const auto replace = [&](const std::string& from, const std::string& to) {
            // The search goes on after the inserted text, so a replacement is never scanned again.
            // With an empty replacement the word is simply removed.
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        };
        replace("ATTR", three ? "in" : "attribute");
        replace("VOUT", three ? "out" : "varying");
        replace("VIN", three ? "in" : "varying");
        // GLSL ES 3.00 has to declare its own fragment output, while the older version writes to
        // the built-in gl_FragData.
        replace("OUTDECL", three ? "layout(location = 0) out mediump vec4 _glesFragData;\n" : "");
        replace("OUT =", three ? "_glesFragData =" : "gl_FragData[0] =");
        // The version line comes first because GLSL ES accepts it only at the start of the source.
        return std::string(three ? "\"!!GLES3#version 300 es\n" : "\"!!GLES\n") + text + "\"\n";
    };
    // Shared by both variants. The names in brackets must match the uniforms in the body, or the
    // shader would not receive the matrices it shows.
    const std::string bindings = "        Bind \"vertex\" Vertex\n        Matrix 0 [glstate_matrix_mvp]\n"
                                 "        Matrix 4 [_Object2World]\n        Matrix 8 [glstate_matrix_projection]\n";
    return "Shader \"Test/Sky Matrices\" {\nSubShader {\n  Cull Off ZWrite Off Fog { Mode Off }\n  Pass {\n"
           "    Program \"vp\" {\n      SubProgram \"gles \" {\n" +
           bindings + variant(false) + "      }\n      SubProgram \"gles3 \" {\n" + bindings + variant(true) +
           "      }\n    }\n  }\n}\nFallback Off\n}\n";
}

// The sky's scale and near plane come from the camera's clip planes, also when a user
// projection has planes of its own.
TEST_P(SkyboxMesaTest, SkyScaleAndNearPlaneFollowTheCamerasPlanesUnderAUserProjection)
{
    Material* material = Keep(Material::CreateMaterial(MakeShader(SkyMatricesShader()), 0));
    m_Scene->Settings().SetSkyboxMaterialID(material->GetInstanceID());
    Camera* camera = SkyCamera(Vector3f(0, 0, 0));
    // The camera's planes differ clearly from those of the user projection (5 and 40). Had the sky
    // used the latter, red would be 400 / 4000 = 0.1, about 26, and green 0.1 x 20 = 2, cut off at
    // 255.
    camera->SetNear(0.5f);
    camera->SetFar(200.0f);
    Matrix4x4f user;
    user.SetPerspective(60.0f, 1.0f, 5.0f, 40.0f);
    struct Case
    {
        bool userProjection;
        const char* what;
    };
    // The camera's own projection has to come first, since the user projection stays set once it
    // is given.
    for (const Case& c : {Case{false, "the camera's own projection"}, Case{true, "a user projection (5 ... 40)"}})
    {
        if (c.userProjection)
            camera->SetProjectionMatrix(user);
        m_Scene->Render();
        const std::vector<uint8_t> pixel = m_Scene->Pixel(32, 32);
        // Scale = far 200 * 10 = 2000 -> 0.5; near' = 0.5 * 0.01, -P[2][3] = 1.999999 * 0.005 -> 0.2.
        EXPECT_NEAR(pixel[0], 128, 3) << c.what;
        // Green is 0.2 x 255 = 51, the same in both cases because the camera's near plane has not
        // changed.
        EXPECT_NEAR(pixel[1], 51, 3) << c.what;
    }
}

TEST_P(SkyboxMesaTest, NoMaterialOrABrokenReferenceDrawsNothing)
{
    Camera* camera = SkyCamera(Vector3f(0, 0, 0));
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // With no sky component and no material in the settings the lookup gives null, and the render
    // that follows has to cope with it.
    EXPECT_EQ(Skybox::GetCameraMaterial(*camera), nullptr);
    m_Scene->Render();
    // A reference to something that is no material.
    m_Scene->Settings().SetSkyboxMaterialID(camera->GetInstanceID());
    // The ID now names a living object, but a camera. The lookup checks the type and returns null
    // instead of treating the camera as a material.
    EXPECT_EQ(Skybox::GetCameraMaterial(*camera), nullptr);
    m_Scene->Render();
    GetGfxDevice().BeginFrame();
    // The direct call has to accept null as well, since the lookup can return it.
    Skybox::RenderSkybox(nullptr, *camera);
    GetGfxDevice().EndFrame();
}

TEST_P(SkyboxMesaTest, AnEnabledSkyboxComponentWithAMaterialOverridesTheScenesSky)
{
    Material* sceneSky = CubeSkyMaterial();
    m_Scene->Settings().SetSkyboxMaterialID(sceneSky->GetInstanceID());
    // A single black pass is enough: it cannot be confused with the magenta face that the scene's
    // sky shows in this direction.
    Material* own = Keep(Material::CreateMaterial(MakeShader(ConstantPassesShader({"0.0, 0.0, 0.0, 1.0"})), 0));
    Camera* camera = SkyCamera(Vector3f(0, 0, 0));
    GameObject* gameObject = camera->GetGameObject();
    Skybox* skybox = dynamic_cast<Skybox*>(AddComponentToGameObject(*gameObject, Skybox::kClassId, {}, nullptr));
    ASSERT_NE(skybox, nullptr);
    EXPECT_TRUE(skybox->GetEnabled()) << "a new Skybox starts enabled";
    EXPECT_EQ(skybox->GetMaterial(), nullptr);

    struct Case
    {
        bool enabled;
        int32_t material;
        Material* expected;
        const char* what;
    };
    // The component wins only if it is enabled and its reference resolves to a material. In the
    // other cases the lookup falls back to the scene's settings, not to an empty sky.
    const Case cases[] = {
        {true, 0, sceneSky, "enabled without a material: the scene's sky"},
        {true, own->GetInstanceID(), own, "enabled with a material: its own"},
        {false, own->GetInstanceID(), sceneSky, "disabled: ignored even with a material"},
        {true, camera->GetInstanceID(), sceneSky, "a reference to no material: the scene's sky"},
    };
    for (const Case& c : cases)
    {
        skybox->SetEnabled(c.enabled);
        skybox->SetMaterialID(c.material);
        // The lookup is repeated after each change, so it must reflect the component's current
        // state.
        EXPECT_EQ(Skybox::GetCameraMaterial(*camera), c.expected) << c.what;
    }
    // Drawn: the component's black sky replaces the scene's magenta +z face.
    skybox->SetEnabled(true);
    // The table's last row left the camera's ID in the component, so its own material has to be
    // set again before drawing.
    skybox->SetMaterialID(own->GetInstanceID());
    m_Scene->Render();
    const uint8_t black[3] = {0, 0, 0};
    ExpectColor(m_Scene->Pixel(32, 32), black, "the component's sky");
    // The material stays assigned, so the scene's sky can only return because of the enabled flag.
    skybox->SetEnabled(false);
    m_Scene->Render();
    ExpectColor(m_Scene->Pixel(32, 32), kFaceColors[4], "the scene's sky again");
}

TEST(Skybox, StoredFormIsTheBehaviourThenTheMaterialReference)
{
    // No scene is started in this test, so the classes have to be set up before ProduceObject can
    // create one by its ID.
    rendering_test::StartClasses();
    Skybox* skybox = dynamic_cast<Skybox*>(ProduceObject(Skybox::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(skybox, nullptr);
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    skybox->VirtualWrite(write);
    // Finish ends the writing before the size and the content of the bytes are checked.
    write.GetWriter().Finish();
    // Game object reference (8), enabled byte aligned to 4, then the material's file and path IDs.
    EXPECT_EQ(bytes.size(), 20u);
    // The parts add up to 8 + 4 + 8 = 20 bytes. The flag is byte 8, bytes 9 to 11 are padding, and
    // the material reference starts at 12. Another order or alignment would no longer match data
    // stored in this form.
    EXPECT_EQ(bytes[8], 1) << "enabled";
    EXPECT_EQ(std::string(FindClassRecord(Skybox::kClassId)->name), "Skybox");
    // This test has no fixture to clean up after it, so it destroys the object itself.
    DestroyObjectImmediately(skybox);
}

// Runs each TEST_P test once for version 2 and once for version 3, with GLES2 or GLES3 at the end
// of its name. The plain TEST cases take no parameter and run once.
INSTANTIATE_TEST_SUITE_P(Devices, SkyboxMesaTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });
