/*
 * Tests the Light component: defaults, limits, derived colour and matrices, the list of enabled
 * lights, the stored form and halo handles. Lights come either with a game object, which lists
 * them and gives them a transform, or detached, for work on stored bytes. To give a light values
 * as loaded data would, a test writes it to bytes, patches floats at known offsets and reads them
 * back. Checks of limits or derived state then follow CheckConsistency, UpdateDerivedState or a
 * setter. The fixture records the ids of the objects it makes and destroys them after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderingClasses.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace LightTests
{
// Starts the class system once for the whole run, before the first test, because producing objects
// by class id or name needs the registered classes.
class LightEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterRenderingClasses();
        });
    }
};
::testing::Environment* const g_LightEnvironment = ::testing::AddGlobalTestEnvironment(new LightEnvironment);

// The answer the engine gets when it asks for the active colour space. Changing it notifies no
// light: a test must set it before the call that recomputes the final colour.
int g_ColorSpace = kGammaColorSpace;
bool QueryColorSpace(int& colorSpace)
{
    colorSpace = g_ColorSpace;
    return true;
}
bool QuerySRGBReadWrite() { return true; }

// The tolerance is absolute, so it suits values around one and is too coarse for very small ones.
bool NearlyEqual(float a, float b, float tolerance = 1e-4f) { return std::fabs(a - b) <= tolerance; }

class LightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The captured text is shared between tests. It is emptied here so that a test can claim
        // that its own calls logged nothing.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        g_ColorSpace = kGammaColorSpace;
        SetActiveColorSpaceQueries(QueryColorSpace, QuerySRGBReadWrite);
    }
    void TearDown() override
    {
        // Ids are kept instead of pointers because a test may destroy an object itself. The lookup
        // then finds nothing and the entry is skipped, where a stored pointer would dangle.
        for (int32_t id : m_Made)
        {
            if (Object* object = FindObjectByInstanceId(id))
                object->GetClassID() == GameObject::kClassId ? DestroyObjectImmediately(object)
                                                             : DestroyObjectNoChecks(object);
        }
        // The hooks are removed last, so the destruction above still runs with the queries and the
        // console capture in place.
        SetActiveColorSpaceQueries(nullptr, nullptr);
        SetConsoleOutputHook(nullptr);
    }
    Light* NewLight(const char* name = "Lamp")
    {
        GameObject* gameObject = CreateGameObject(name, "Light", nullptr);
        // Only the game object is recorded: the light is its component and is destroyed with it.
        // Recording the light as well would name the same lifetime twice.
        m_Made.push_back(gameObject->GetInstanceID());
        // The result is null if the component is missing, so callers assert on it before use.
        return dynamic_cast<Light*>(gameObject->FindComponentExact(Light::kClassId));
    }
    // A light on no game object, for stored-form edits.
    Light* NewDetachedLight()
    {
        // The light has no game object, so teardown destroys it directly, through the branch for
        // other classes.
        Light* light = dynamic_cast<Light*>(NewAsset(Light::kClassId));
        EXPECT_NE(light, nullptr);
        return light;
    }
    Object* NewAsset(int classId)
    {
        Object* object = ProduceObject(classId, 0, 40, kCreateObjectDefault);
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    std::vector<int32_t> m_Made;
};

std::vector<uint8_t> WriteLight(Light& light)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    light.VirtualWrite(write);
    // The write is finished before the bytes are copied out; the result is then independent of the
    // local stream.
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Offsets in the stored form: the behaviour part (game object reference, enabled byte
// aligned to 4) is 12 bytes, then type 4 and colour 16.
constexpr size_t kRangeOffset = 12 + 4 + 16 + 4;
// Offsets add up field by field: range at 36, spot angle at 40, cookie size at 44. The shadow
// block starts at 48, and its first three 4-byte fields put the bias at 60. A field added or moved
// in the stored form shifts all that follow it.
constexpr size_t kSpotAngleOffset = kRangeOffset + 4;
constexpr size_t kCookieSizeOffset = kSpotAngleOffset + 4;
constexpr size_t kShadowBiasOffset = kCookieSizeOffset + 4 + 12;

void PatchFloat(std::vector<uint8_t>& data, size_t offset, float value)
{
    // An ASSERT in a helper leaves only the helper, so after a failure here the calling test goes
    // on with unpatched data.
    ASSERT_LE(offset + 4, data.size());
    // The bytes are copied in the machine's own order, and memcpy needs no alignment of the
    // offset.
    std::memcpy(data.data() + offset, &value, 4);
}

void ReadLight(Light& light, const std::vector<uint8_t>& data)
{
    // The bytes are copied into a local stream that outlives the reader, so the caller's data
    // stays unchanged and can be patched and read again.
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    light.VirtualRead(read);
}
} // namespace LightTests

using LightTests::LightTest;

TEST_F(LightTest, NewLightHasTheDefaults)
{
    Light* light = NewLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), kLightPoint);
    EXPECT_EQ(light->GetColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(light->GetIntensity(), 1.0f);
    EXPECT_EQ(light->GetRange(), 10.0f);
    EXPECT_EQ(light->GetSpotAngle(), 30.0f);
    // The derived values use half of the full angle: for 30 degrees, the cotangent of 15 is about
    // 3.732 and one over its cosine about 1.0353.
    EXPECT_FLOAT_EQ(light->GetCotanHalfSpotAngle(), 3.7320508f);
    EXPECT_FLOAT_EQ(light->GetInvCosHalfSpotAngle(), 1.0352762f);
    EXPECT_EQ(light->GetCookieSize(), 10.0f);
    const ShadowSettings& shadows = light->GetShadows();
    EXPECT_EQ(shadows.m_Type, 0);
    // A stored -1 means that the light chooses no resolution itself; GetShadowResolution then asks
    // the quality level.
    EXPECT_EQ(shadows.m_Resolution, -1);
    EXPECT_EQ(shadows.m_Strength, 1.0f);
    EXPECT_EQ(shadows.m_Bias, 0.05f);
    EXPECT_EQ(shadows.m_Softness, 4.0f);
    EXPECT_EQ(shadows.m_SoftnessFade, 1.0f);
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(light->GetRenderMode(), 0);
    EXPECT_EQ(light->GetLightmapping(), 1);
    EXPECT_EQ(light->GetKeyword(), kLightKeywordPoint);
    EXPECT_EQ(light->GetTextureMatrixMode(), kLightMatrixPoint);
    // The final colour is the colour times the intensity, here white times 1.
    EXPECT_EQ(light->GetFinalColor(), ColorRGBAf(1, 1, 1, 1));
}

TEST_F(LightTest, ConsistencyClampsTheStoredValues)
{
    // A row holds six loaded values and then the six expected after clamping. The first two rows
    // reach the limits: spot angle 1 to 179, bias 0 to 10, softness 1 to 8, softness fade 0.1 to
    // 5, and at least 0 for range and cookie size. The last row lies within them and must come
    // back unchanged.
    struct Clamp
    {
        float spotAngle, range, cookieSize, bias, softness, softnessFade;
        float wantSpotAngle, wantRange, wantCookieSize, wantBias, wantSoftness, wantSoftnessFade;
    };
    const Clamp cases[] = {
        {0.0f, -1.0f, -2.0f, 12.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 10.0f, 1.0f, 0.1f},
        {180.0f, 5.0f, 3.0f, -1.0f, 9.0f, 6.0f, 179.0f, 5.0f, 3.0f, 0.0f, 8.0f, 5.0f},
        {45.0f, 0.0f, 10.0f, 0.2f, 2.0f, 1.5f, 45.0f, 0.0f, 10.0f, 0.2f, 2.0f, 1.5f},
    };
    for (const Clamp& entry : cases)
    {
        // Out-of-range values arrive through loaded data.
        Light* light = NewDetachedLight();
        std::vector<uint8_t> data = LightTests::WriteLight(*light);
        LightTests::PatchFloat(data, LightTests::kSpotAngleOffset, entry.spotAngle);
        LightTests::PatchFloat(data, LightTests::kRangeOffset, entry.range);
        LightTests::PatchFloat(data, LightTests::kCookieSizeOffset, entry.cookieSize);
        LightTests::PatchFloat(data, LightTests::kShadowBiasOffset, entry.bias);
        // Softness and its fade are the two floats right after the bias, at 64 and 68.
        LightTests::PatchFloat(data, LightTests::kShadowBiasOffset + 4, entry.softness);
        LightTests::PatchFloat(data, LightTests::kShadowBiasOffset + 8, entry.softnessFade);
        LightTests::ReadLight(*light, data);
        light->CheckConsistency();
        EXPECT_EQ(light->GetSpotAngle(), entry.wantSpotAngle);
        EXPECT_EQ(light->GetRange(), entry.wantRange);
        EXPECT_EQ(light->GetCookieSize(), entry.wantCookieSize);
        EXPECT_EQ(light->GetShadows().m_Bias, entry.wantBias);
        EXPECT_EQ(light->GetShadows().m_Softness, entry.wantSoftness);
        EXPECT_EQ(light->GetShadows().m_SoftnessFade, entry.wantSoftnessFade);
    }
    // Clamping is silent: loading such data must not print a warning.
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(LightTest, LinearColourSpaceConvertsColourButNotAlpha)
{
    // Set before the light is made, so the setters below compute in linear space.
    LightTests::g_ColorSpace = kLinearColorSpace;
    Light* light = NewLight();
    ASSERT_NE(light, nullptr);
    light->SetIntensity(2.0f);
    light->SetColor(ColorRGBAf(0.5f, 1.0f, 0.04f, 0.5f));
    const ColorRGBAf& final = light->GetFinalColor();
    // The sRGB curve takes 0.5 to about 0.2140, and intensity 2 doubles that to 0.4280.
    EXPECT_TRUE(LightTests::NearlyEqual(final.r, 0.4280f)) << final.r;
    EXPECT_FLOAT_EQ(final.g, 2.0f);
    // 0.04 lies below the curve's threshold of 0.04045, where it is a plain division by 12.92.
    EXPECT_FLOAT_EQ(final.b, 0.04f / 12.92f * 2.0f);
    // Alpha is scaled by the intensity but not converted: 0.5 times 2 is 1.
    EXPECT_FLOAT_EQ(final.a, 1.0f);

    LightTests::g_ColorSpace = kGammaColorSpace;
    // Setting the colour again recomputes the final colour under the new space. In gamma space
    // there is only the product, 0.5 times 2, in all four channels.
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(light->GetFinalColor(), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(LightTest, AttenuationAndUsableVolume)
{
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.0f), 1.0f);
    // The argument is the squared distance over the squared range. 0.64 gives 1 / (1 + 25 * 0.64),
    // which is 1/17.
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.64f), 1.0f / 17.0f);
    // The plain formula would still give 1/26 at the edge of the range; the result has to reach
    // zero there so that the light has no visible border.
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(1.0f), 0.0f);
    EXPECT_EQ(LightAttenuateNormalized(1.5f), 0.0f);
    // 25 over the squared range: 25 / 100.
    EXPECT_FLOAT_EQ(QuadraticAttenuationForRange(10.0f), 0.25f);

    Light* light = NewDetachedLight();
    // This one takes a squared distance in world units. With the default range of 10, a point 2
    // units away gets 1 / (1 + 0.25 * 4), half of the light.
    EXPECT_FLOAT_EQ(light->AttenuationAtSqrDistance(4.0f), 1.0f / (1.0f + 0.25f * 4.0f));
    EXPECT_TRUE(light->HasUsableVolume());
    light->SetType(kLightSpot);
    std::vector<uint8_t> data = LightTests::WriteLight(*light);
    // The two ranges sit on either side of the limit: 0.0005 leaves no usable volume, while
    // exactly 0.001 still counts.
    LightTests::PatchFloat(data, LightTests::kRangeOffset, 0.0005f);
    LightTests::ReadLight(*light, data);
    EXPECT_FALSE(light->HasUsableVolume());
    light->SetType(kLightPoint);
    LightTests::PatchFloat(data, LightTests::kRangeOffset, 0.001f);
    LightTests::ReadLight(*light, data);
    // The bytes were written from a spot light, so reading them put that type back, and point has
    // to be set again.
    light->SetType(kLightPoint);
    EXPECT_TRUE(light->HasUsableVolume());
}

TEST_F(LightTest, CookiesOfTheWrongKindAreDroppedSilently)
{
    Light* light = NewLight();
    ASSERT_NE(light, nullptr);
    Object* flat = NewAsset(ClassNameToId("Texture2D"));
    Object* cube = NewAsset(ClassNameToId("Cubemap"));

    // A point light shines in all directions and needs a cube map, so the flat texture is dropped
    // by the consistency check.
    light->SetCookieID(flat->GetInstanceID());
    light->CheckConsistency();
    EXPECT_EQ(light->GetCookieID(), 0);

    light->SetCookieID(cube->GetInstanceID());
    light->CheckConsistency();
    EXPECT_EQ(light->GetCookieID(), cube->GetInstanceID());
    // The keyword and light texture are derived state, brought up to date here before they are
    // read.
    light->UpdateDerivedState();
    EXPECT_EQ(light->GetKeyword(), kLightKeywordPointCookie);
    EXPECT_EQ(light->GetLightTextureID(), cube->GetInstanceID());

    // The cube map that suited the point light no longer fits once the type changes, so the check
    // has to run again after a change of type.
    light->SetType(kLightDirectional);
    light->CheckConsistency();
    EXPECT_EQ(light->GetCookieID(), 0);
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(LightTest, DirectionalTextureMatrix)
{
    Light* light = NewDetachedLight();
    light->SetType(kLightDirectional);
    EXPECT_EQ(light->GetKeyword(), kLightKeywordDirectional);
    EXPECT_EQ(light->GetTextureMatrixMode(), kLightMatrixNone);
    Matrix4x4f untouched;
    // An unusual scale makes any write visible. Without a cookie there is no texture matrix, and
    // the call must leave its output argument as it was.
    untouched.SetScale(Vector3f(7, 7, 7));
    const Matrix4x4f before = untouched;
    light->ComputeTextureMatrix(Matrix4x4f(), untouched);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(untouched[i], before[i]);

    // With a cookie of size 20 the light-space point (10, 10, z) maps to (1, 1, 0).
    std::vector<uint8_t> data = LightTests::WriteLight(*light);
    LightTests::PatchFloat(data, LightTests::kCookieSizeOffset, 20.0f);
    LightTests::ReadLight(*light, data);
    // The cookie is set after the read, because reading replaces the stored cookie reference too.
    light->SetCookieID(NewAsset(ClassNameToId("Texture2D"))->GetInstanceID());
    EXPECT_EQ(light->GetKeyword(), kLightKeywordDirectionalCookie);
    ASSERT_EQ(light->GetTextureMatrixMode(), kLightMatrixDirectionalCookie);
    Matrix4x4f matrix;
    light->ComputeTextureMatrix(Matrix4x4f(), matrix);
    const float point[4] = {10.0f, 10.0f, 3.0f, 1.0f};
    float mapped[3];
    // Multiplies the upper three rows by the point. The fourth component is 1 so that the
    // translation column counts, and the depth of 3 must come out as 0.
    for (int row = 0; row < 3; ++row)
    {
        mapped[row] = 0.0f;
        for (int column = 0; column < 4; ++column)
            mapped[row] += matrix.Get(row, column) * point[column];
    }
    EXPECT_FLOAT_EQ(mapped[0], 1.0f);
    EXPECT_FLOAT_EQ(mapped[1], 1.0f);
    EXPECT_FLOAT_EQ(mapped[2], 0.0f);
}

TEST_F(LightTest, EnabledLightsAreListedInOrder)
{
    // The list is shared by all lights in the process, so the checks compare with the count at the
    // start instead of with fixed numbers.
    const int before = Light::GetListedCount();
    Light* first = NewLight("First");
    Light* second = NewLight("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->IsListed());
    EXPECT_TRUE(second->IsListed());
    EXPECT_EQ(Light::GetListedCount(), before + 2);

    first->SetEnabled(false);
    EXPECT_FALSE(first->IsListed());
    EXPECT_EQ(Light::GetListedCount(), before + 1);
    // Enabling again appends at the end.
    first->SetEnabled(true);
    // Walks to the tail of the list; the null test covers an empty one. Finding the first light
    // there shows that enabling does not restore its old place.
    Light* last = Light::GetFirstListed();
    while (last != nullptr && last->GetNextListed() != nullptr)
        last = last->GetNextListed();
    EXPECT_EQ(last, first);

    // A destroyed light leaves the list.
    const int32_t id = second->GetGameObject()->GetInstanceID();
    // Destroying the game object takes its light along, so the pointer to the second light is
    // invalid from here on.
    DestroyObjectImmediately(FindObjectByInstanceId(id));
    EXPECT_EQ(Light::GetListedCount(), before + 1);
}

TEST_F(LightTest, MovingTheLightUpdatesItsWorldState)
{
    Light* light = NewLight();
    ASSERT_NE(light, nullptr);
    Transform* transform = GetTransformOf(light->GetGameObject());
    ASSERT_NE(transform, nullptr);
    transform->SetPosition(Vector3f(1, 2, 3));
    // No update call stands between the move and this read: moving the transform has to be enough
    // for the light to answer with the new position.
    EXPECT_EQ(light->GetWorldPosition(), Vector3f(1, 2, 3));
    // The matrix goes from world to light, so its translation is the opposite of the position: x
    // of 1 gives -1.
    EXPECT_FLOAT_EQ(light->GetWorldToLightMatrix().Get(0, 3), -1.0f);

    VertexLightData data;
    light->FillVertexLightData(data);
    EXPECT_EQ(data.type, kLightPoint);
    EXPECT_EQ(data.position[0], 1.0f);
    EXPECT_EQ(data.position[3], 1.0f);
    EXPECT_FLOAT_EQ(data.quadAtten, 0.25f);
    // A light that is not a spot reports -1 here, not its stored angle of 30 degrees.
    EXPECT_EQ(data.spotAngle, -1.0f);
}

TEST_F(LightTest, StoredFormRoundTripsAndDescribesItsFields)
{
    Light* light = NewDetachedLight();
    light->SetType(kLightSpot);
    light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    light->SetSpotAngle(60.0f);
    const std::vector<uint8_t> data = LightTests::WriteLight(*light);
    // Behaviour 12, type 4, colour 16, four floats 16, shadows 24, cookie 8, two bytes
    // aligned to 4, flare 8, render mode 4, mask 4, lightmapping 4.
    EXPECT_EQ(data.size(), 12u + 4 + 16 + 16 + 24 + 8 + 4 + 8 + 4 + 4 + 4);

    Light* copy = NewDetachedLight();
    LightTests::ReadLight(*copy, data);
    // The keyword is not part of the stored form, so the copy has to derive it from the type it
    // read.
    copy->UpdateDerivedState();
    EXPECT_EQ(copy->GetType(), kLightSpot);
    EXPECT_EQ(copy->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(copy->GetSpotAngle(), 60.0f);
    EXPECT_EQ(copy->GetKeyword(), kLightKeywordSpot);

    TypeTreeNode root;
    GenerateTypeTree(*light, root, 0);
    EXPECT_EQ(root.m_Type, "Light");
    EXPECT_EQ(root.m_Version, 3);
    // The light's own fields after the behaviour part (its game object and enabled switch).
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    // This must be an ASSERT: the next lines index the second name and erase two, which would run
    // past the end of a shorter list.
    ASSERT_GE(names.size(), 2u);
    // Comparing from the space onwards checks the field's name and leaves its type open.
    EXPECT_EQ(names[1].substr(names[1].find(' ')), " m_Enabled");
    names.erase(names.begin(), names.begin() + 2);
    const std::vector<std::string> expected = {
        "int m_Type",           "ColorRGBA m_Color",
        "float m_Intensity",             "float m_Range",        "float m_SpotAngle",    "float m_CookieSize",
        "ShadowSettings m_Shadows",      "PPtr<Texture> m_Cookie", "bool m_DrawHalo",    "bool m_ActuallyLightmapped",
        "PPtr<Flare> m_Flare",           "int m_RenderMode",     "BitField m_CullingMask", "int m_Lightmapping",
    };
    // The order counts as much as the names, since the fields are stored one after another in this
    // order.
    EXPECT_EQ(names, expected);
    // Fields that do not match are passed over, so the loop alone would succeed if both were gone;
    // the comparison above makes sure they exist. Each mask tests a single bit and leaves the
    // other flags free.
    for (const TypeTreeNode& child : root.m_Children)
    {
        if (child.m_Name == "m_ActuallyLightmapped")
        {
            EXPECT_EQ(child.m_MetaFlag & 0x800000u, 0x800000u);
        }
        if (child.m_Name == "m_Range")
        {
            EXPECT_EQ(child.m_MetaFlag & 0x800u, 0x800u);
        }
    }
}

TEST_F(LightTest, ShadowResolutionFallsBackToTheQualityLevel)
{
    Light* light = NewDetachedLight();
    // No quality settings are loaded here: the fallback answers the empty level's 0.
    EXPECT_EQ(light->GetShadowResolution(), 0);
    std::vector<uint8_t> data = LightTests::WriteLight(*light);
    const int32_t resolution = 2;
    ASSERT_LE(LightTests::kShadowBiasOffset, data.size());
    // The resolution is the second field of the shadow block, 8 bytes before the bias, at offset
    // 52. The explicit 2 replaces the -1 and is answered without the fallback.
    std::memcpy(data.data() + LightTests::kShadowBiasOffset - 8, &resolution, 4);
    LightTests::ReadLight(*light, data);
    EXPECT_EQ(light->GetShadowResolution(), 2);
}

namespace
{
// Handles count up from 1, because 0 is what a light answers when it has no halo. A handle is
// never given twice, so a new halo can be told from an old one.
int g_NextHalo = 0;
std::vector<int32_t> g_RemovedHalos;
int32_t FakeAddHalo()
{
    return ++g_NextHalo;
}
void FakeUpdateHalo(int32_t, const uint8_t*, uint32_t, const Vector3f&, float) {}
void FakeRemoveHalo(int32_t handle)
{
    g_RemovedHalos.push_back(handle);
}
}

// Runs without the fixture, so nothing is cleaned up for it: the test itself destroys the game
// object and restores the hooks.
TEST(LightHalo, DisablingFreesTheHaloAndEnablingTakesANewOne)
{
    LightEnvironmentHooks& hooks = GetLightEnvironmentHooks();
    // A copy by value, while hooks above is a reference to the shared table. Saving a second
    // reference would restore nothing.
    const LightEnvironmentHooks saved = hooks;
    hooks.addHalo = &FakeAddHalo;
    hooks.updateHalo = &FakeUpdateHalo;
    hooks.removeHalo = &FakeRemoveHalo;
    g_NextHalo = 0;
    g_RemovedHalos.clear();
    Movra::GameObject* gameObject = CreateGameObject("HaloLight", "Light", nullptr);
    Light* light = dynamic_cast<Light*>(gameObject->FindComponentDerived(Light::kClassId));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    light->SetDrawHalo(true);
    EXPECT_EQ(light->GetHaloHandle(), 1);
    light->SetEnabled(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(g_RemovedHalos, std::vector<int32_t>({1}));
    // The draw switch stays on while the light is disabled, so enabling alone takes a halo again:
    // handle 2, since 1 was given back.
    light->SetEnabled(true);
    EXPECT_EQ(light->GetHaloHandle(), 2);
    light->SetDrawHalo(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(g_RemovedHalos, std::vector<int32_t>({1, 2}));
    // The light goes while the fakes are still installed, so a halo call made during destruction
    // cannot reach the real hooks with a made-up handle.
    DestroyObjectImmediately(gameObject);
    hooks = saved;
}
