// The sun-aware bloom on the Mesa device: its sun look table, the chain's passes and
// temporary sizes, the lens pass choice, the mood blend, the missing-shader copy and a
// white square drawn through the demo's bloom shader; and the attributes the classes carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/systems/behaviours/KezBloom.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"
#include "tests/TestTempDir.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace KezBloomTests
{
using Game::KezBloom;
using MovraEngine::GameObject;
using MovraEngine::RenderTexture;
using MovraEngine::Vector3;

// One draw of the bloom chain: the source's size, the destination's size and the shader pass. The
// defaulted comparison works member by member, so a test can hold a whole run of draws against a
// literal list, order included.
struct Drawn
{
    int sourceWidth, sourceHeight, destWidth, destHeight, pass;
    bool operator==(const Drawn&) const = default;
};
// Filled through a static hook, so its contents outlive a test. SetUp empties it, and a test that
// wants the draws of one particular call clears it again just before that call.
std::vector<Drawn> g_Drawn;

// A plain function, as its address goes into KezBloom::drawObserver. A null destination, which
// means the screen, is stored as -1 x -1, a size no texture has. The source is read without a null
// check, so it must exist.
void Record(MovraEngine::Texture* source, RenderTexture* destination, int32_t pass)
{
    g_Drawn.push_back({source->get_width(), source->get_height(), destination ? destination->get_width() : -1,
                       destination ? destination->get_height() : -1, pass});
}

// The shader is added once and shared by the tests of this process. A pointer to a destroyed
// engine object is still non-null, which is why IsAlive is asked as well; when it says no, the
// shader is added afresh.
MovraEngine::Shader* BloomShader()
{
    static MovraEngine::Shader* shader = nullptr;
    if (shader == nullptr || !MovraEngine::Object::IsAlive(shader))
        shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("SunBloom.shader"));
    return shader;
}

// Cached in the same way as the bloom shader. It serves two uses: drawing a test picture into a
// render texture, and being present when the bloom has to fall back to a plain copy.
MovraEngine::Shader* CopyShader()
{
    static MovraEngine::Shader* shader = nullptr;
    if (shader == nullptr || !MovraEngine::Object::IsAlive(shader))
        shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("Internal-BlitCopy.shader"));
    return shader;
}

class KezBloomTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string error;
        // ASSERT leaves SetUp at once when the device can't start. The observer is then not
        // installed, the test body is skipped, and TearDown still runs, where clearing the pointer
        // does no harm.
        ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
        g_Drawn.clear();
        KezBloom::drawObserver = &Record;
    }
    void TearDown() override
    {
        // The hook is static, so it would otherwise go on recording in whatever test runs next in
        // this process. It is cleared before the base class takes the engine objects down.
        KezBloom::drawObserver = nullptr;
        WidgetTest::TearDown();
    }
    // A perspective camera at the origin looking along +z with the bloom, and a sun whose
    // light runs along `lightDirection`.
    KezBloom* MakeBloom(Vector3 lightDirection, bool withShader = true)
    {
        GameObject* cameraObject = WidgetTests::MakeCamera();
        cameraObject->get_transform()->set_position(Vector3(0, 0, 0));
        auto* camera = cameraObject->GetComponent<MovraEngine::Camera>();
        camera->set_orthographic(false);
        camera->set_fieldOfView(60.0f);
        GameObject* sun = WidgetTests::MakeObject("Sun");
        sun->get_transform()->set_forward(lightDirection);
        // Added while the object is inactive, so that it is enabled with its shader set.
        cameraObject->SetActive(false);
        // AddComponent on an active object would enable the component at once, before the next
        // lines could give it a sun and a shader.
        auto* bloom = cameraObject->AddComponent<KezBloom>();
        bloom->sun = sun->get_transform();
        if (withShader)
            bloom->shader = BloomShader();
        cameraObject->SetActive(true);
        // A bloom without a shader turns itself off when its object becomes active, so the enabled
        // flag must equal withShader. EXPECT is used because ASSERT can't be used in a function
        // that returns a value.
        EXPECT_EQ(bloom->get_enabled(), withShader);
        return bloom;
    }
};

TEST_F(KezBloomTest, TheClassesCarryTheMenuPathTheCameraAndTheRatioHint)
{
    tressel::Class* bloom = tressel::ClassOf<KezBloom>();
    // The null second argument asks for an attribute of the class itself; further down a field is
    // passed there instead. The cast is unchecked, so the attribute class in the last argument
    // must match the type cast to.
    auto* menu = static_cast<MovraEngine::ComponentMenuPathAttribute*>(
        MovraEngine::NewDeclaredAttribute(bloom, nullptr, tressel::ClassOf<MovraEngine::ComponentMenuPathAttribute>()));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(tressel::ClassHasAttribute(bloom, tressel::ClassOf<MovraEngine::ComponentMenuPathAttribute>()));
    EXPECT_EQ(tressel::StringToUtf8(menu->m_Path), "Image Effects/Cinematic/KezBloom");

    tressel::ArrayOf<tressel::TypeObject*>* required =
        MovraEngine::AttributeHelperEngine::GetRequiredComponents(MovraEngine::TypeOfClass<KezBloom>());
    ASSERT_NE(required, nullptr);
    // Stops the test before Items()[0] is read from an empty array.
    ASSERT_GE(required->length, 1u);
    EXPECT_EQ(tressel::ClassFromSystemType(required->Items()[0]), tressel::ClassOf<MovraEngine::Camera>());

    tressel::Class* settings = tressel::ClassOf<Game::KezBloomSettings>();
    const tressel::Field* ratio = tressel::FieldByName(settings, "sunRatio");
    ASSERT_NE(ratio, nullptr);
    auto* tooltip = static_cast<MovraEngine::FieldTooltipAttribute*>(
        MovraEngine::NewDeclaredAttribute(settings, ratio, tressel::ClassOf<MovraEngine::FieldTooltipAttribute>()));
    ASSERT_NE(tooltip, nullptr);
    // Compared byte for byte as UTF-8, including the full-width punctuation and the double space,
    // so this file has to be saved and compiled as UTF-8.
    EXPECT_EQ(tressel::StringToUtf8(tooltip->tooltip),
              "阳光比例， 1： 起效，0： 完全使用Bloom  不推荐使用 0-1 以外的值");
    auto* range = static_cast<MovraEngine::FieldRangeAttribute*>(
        MovraEngine::NewDeclaredAttribute(settings, ratio, tressel::ClassOf<MovraEngine::FieldRangeAttribute>()));
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(tressel::FieldHasAttribute(settings, ratio, tressel::ClassOf<MovraEngine::FieldRangeAttribute>()));
    EXPECT_EQ(range->min, 0.0f);
    EXPECT_EQ(range->max, 1.0f);
    // The counter-check: a field that doesn't declare the attribute must give null. This shows
    // that the lookup goes by field and doesn't find the range of a neighbour in the same class.
    EXPECT_EQ(MovraEngine::NewDeclaredAttribute(settings, tressel::FieldByName(settings, "sunKnee"),
                                                tressel::ClassOf<MovraEngine::FieldRangeAttribute>()),
              nullptr)
        << "only the ratio has a range";
}

TEST_F(KezBloomTest, TheSunLookCrossFadesThroughZero)
{
    struct Row
    {
        float d, sunFactor, scale;
    };
    // sunRatio 0 gives d = 1 (the base look at full strength); the sun on the axis gives
    // d = 0 (the sun look); d = 0.5 has no bloom at all.
    for (const Row& row : {Row{1.0f, 0.0f, 1.0f}, Row{0.0f, 1.0f, 1.0f}, Row{-0.5f, 1.0f, 1.0f},
                           Row{0.5f, 0.0f, 0.0f}, Row{0.25f, 0.5f, 0.0f}, Row{0.75f, 0.0f, 0.5f}})
    {
        // The rows fit two straight lines that meet at zero in the middle. Below 0.5 the sun
        // factor is 1 - 2d, so 0.25 gives 0.5; above it the scale is 2d - 1, so 0.75 gives 0.5.
        // The row with -0.5 shows that the sun factor stops at 1 and doesn't grow to 2.
        const Game::SunLook look = KezBloom::LookFor(row.d);
        EXPECT_NEAR(look.sunFactor, row.sunFactor, 1e-5f) << "d = " << row.d;
        // At 0.25 the test asks just for some intensity, so the 0.0 in that row's scale column is
        // a filler that is not compared.
        if (row.d == 0.25f)
            EXPECT_GT(look.intensityScale, 0.0f);
        else
            EXPECT_NEAR(look.intensityScale, row.scale, 1e-5f) << "d = " << row.d;
    }
}

TEST_F(KezBloomTest, SunValuesFollowTheSunAndTheRatio)
{
    // Light along -z: the sun lies straight ahead.
    KezBloom* bloom = MakeBloom(Vector3(0, 0, -1));
    // Called directly, with no image rendered, so that the computed values can be read straight
    // from the component.
    bloom->UpdateSunValues();
    EXPECT_NEAR(bloom->sunMix, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(bloom->sunFactor, 1.0f);
    EXPECT_FLOAT_EQ(bloom->sunFactorCopy, 1.0f);
    EXPECT_FLOAT_EQ(bloom->intensity, 4.0f) << "the sun look's intensity";
    // Viewport coordinates run from 0 to 1 across the view, so a sun straight ahead lands on 0.5
    // in both.
    EXPECT_NEAR(bloom->sunViewport.x, 0.5f, 1e-4f);
    EXPECT_NEAR(bloom->sunViewport.y, 0.5f, 1e-4f);

    // The sun is still straight ahead here. A ratio of 0 has to win over its position and bring
    // back the base look.
    bloom->settings->sunRatio = 0.0f;
    bloom->UpdateSunValues();
    EXPECT_FLOAT_EQ(bloom->sunFactor, 0.0f);
    EXPECT_FLOAT_EQ(bloom->intensity, 2.0f) << "the base look at full base intensity";

    // The sun behind the camera: far outside the view.
    bloom->settings->sunRatio = 1.0f;
    // The ratio was set back to 1 just before. With it still at 0 the base look would come from
    // the ratio, and the sun's position would go untested.
    bloom->sun->get_transform()->set_forward(Vector3(0, 0, 1));
    bloom->UpdateSunValues();
    EXPECT_FLOAT_EQ(bloom->sunMix, 1.0f);
    EXPECT_FLOAT_EQ(bloom->sunFactor, 0.0f);

    // Without a sun the values of the last frame stay.
    bloom->sun = nullptr;
    bloom->settings->sunRatio = 0.5f;
    bloom->UpdateSunValues();
    // The expected 1 is what the step with the sun behind the camera left, so the steps of this
    // test depend on their order.
    EXPECT_FLOAT_EQ(bloom->sunMix, 1.0f);
}

TEST_F(KezBloomTest, TheChainTakesHalfAndQuarterTemporariesAndCompositesLast)
{
    KezBloom* bloom = MakeBloom(Vector3(0, 0, -1));
    RenderTexture* source = RenderTexture::GetTemporary(1920, 1080, 0, 0);
    RenderTexture* destination = RenderTexture::GetTemporary(1920, 1080, 0, 0);
    bloom->OnRenderImage(source, destination);
    // Source size, destination size and pass for each draw. Pass 0 halves 1920 x 1080 to 960 x
    // 540, passes 3 and 4 work at that size, the second pass 4 halves again to 480 x 270, pass 5
    // stays there, and pass 7 composites at full size. Pass 7 is the composite without a lens, as
    // the settings are left at their defaults.
    const std::vector<Drawn> expected{{1920, 1080, 960, 540, 0}, {960, 540, 960, 540, 3},
                                      {960, 540, 960, 540, 4},   {960, 540, 480, 270, 4},
                                      {480, 270, 480, 270, 5},   {480, 270, 1920, 1080, 7}};
    EXPECT_EQ(g_Drawn, expected);
    // lo = 540 and r = 960 / 540: the offsets' texel parts, aspect corrected.
    MovraEngine::Material* material = bloom->get_materialProperty();
    const MovraEngine::Vector4 inner = material->GetVector(tressel::NewString("_InnerOff4"));
    // m is 4 / 540, about 0.0074, and r about 1.778. Dividing gives 4 / 960, about 0.0042, so the
    // sideways offset covers four texels of the half-size image just as the upward one does.
    const float m = 4.0f / 540.0f, r = 960.0f / 540.0f;
    EXPECT_NEAR(inner.z, m / r, 1e-6f);
    EXPECT_NEAR(inner.w, 0.0f, 1e-6f);
    // The first component is a scale less one: 0.985 - 1 = -0.015 for inner offset 4.
    EXPECT_NEAR(inner.x, std::pow(0.985f, 1.0f) - 1.0f, 1e-6f);
    const MovraEngine::Vector4 outer = material->GetVector(tressel::NewString("_OuterOff6"));
    EXPECT_NEAR(outer.w, 2.0f * m, 1e-6f);
    // For outer offset 6 the base is raised to the sixth power: 0.93^6 is about 0.647, which gives
    // about -0.353.
    EXPECT_NEAR(outer.x, std::pow(0.93f, 6.0f) - 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(material->GetFloat(tressel::NewString("_Intensity")), 4.0f);

    // Stopped early for debugging: nothing reaches the destination.
    g_Drawn.clear();
    bloom->debugStop = true;
    bloom->OnRenderImage(source, destination);
    // The six draws from above less the composite. Without the clear before it the count would
    // include the first call's draws and come to 11.
    EXPECT_EQ(g_Drawn.size(), 5u);
    RenderTexture::ReleaseTemporary(source);
    RenderTexture::ReleaseTemporary(destination);
}

TEST_F(KezBloomTest, LensPassesByWeightAndTextures)
{
    KezBloom* bloom = MakeBloom(Vector3(0, 0, -1));
    MovraEngine::Texture2D* lensA = WidgetTests::MakeTexture(4, 4);
    MovraEngine::Texture2D* lensB = WidgetTests::MakeTexture(4, 4);
    RenderTexture* source = RenderTexture::GetTemporary(64, 64, 0, 0);
    RenderTexture* destination = RenderTexture::GetTemporary(64, 64, 0, 0);
    struct Row
    {
        bool bloom, lens;
        MovraEngine::Texture *a, *b;
        float weight;
        int pass;
    };
    // With the bloom on, the last pass is 7 without a lens, 8 with one lens and 9 with two mixed.
    // With it off, the same cases give 12, 10 and 11. A weight as close to an end as 0.001 or
    // 0.999 counts as one lens, even though both textures are there.
    for (const Row& row : {Row{true, false, lensA, lensB, 0.5f, 7}, Row{true, true, lensA, lensB, 0.5f, 9},
                           Row{true, true, lensA, lensB, 0.001f, 8}, Row{true, true, lensA, lensB, 0.999f, 8},
                           Row{false, false, lensA, lensB, 0.5f, 12}, Row{false, true, lensA, lensB, 0.5f, 11},
                           Row{false, true, lensA, lensB, 0.999f, 10},
                           // Asked for a lens with none alive: the plain copy, not an undrawn frame.
                           Row{false, true, nullptr, nullptr, 0.5f, 12}})
    {
        g_Drawn.clear();
        bloom->settings->bloomEnabled = row.bloom;
        bloom->settings->useLensTexture = row.lens;
        bloom->settings->lensTexture = row.a;
        // The second lens sits on the component itself, while the first is part of the settings.
        bloom->lensTextureB = row.b;
        bloom->blendWeight = row.weight;
        bloom->OnRenderImage(source, destination);
        // back() on an empty vector is undefined, so the row stops here if nothing was drawn.
        ASSERT_FALSE(g_Drawn.empty());
        EXPECT_EQ(g_Drawn.back().pass, row.pass) << row.bloom << row.lens << " w " << row.weight;
        // The chain's own temporaries are smaller, 32 wide at half size, so a width of 64 shows
        // that the last draw went to the destination.
        EXPECT_EQ(g_Drawn.back().destWidth, 64);
    }
    RenderTexture::ReleaseTemporary(source);
    RenderTexture::ReleaseTemporary(destination);
}

TEST_F(KezBloomTest, BlendingMoodsMixesFloatsAndPicksTheLiveLens)
{
    KezBloom* bloom = MakeBloom(Vector3(0, 0, -1));
    MovraEngine::Texture2D* lensB = WidgetTests::MakeTexture(4, 4);
    bloom->settingsA->sunIntensity = 2.0f;
    bloom->settingsB->sunIntensity = 6.0f;
    // With a blend of 0.3 the expected 0.9 follows from A's default of 0.93: 0.93 + 0.3 * (0.83 -
    // 0.93) = 0.9. The sun intensity goes the same way: 2 + 0.3 * (6 - 2) = 3.2. A changed default
    // in A would break the first of these.
    bloom->settingsB->outerScaleBase = 0.83f;
    bloom->settingsB->useLensTexture = true;
    bloom->settingsB->lensTexture = lensB;
    bloom->settingsB->bloomEnabled = false;
    // Deliberately different from the 0.3 passed below, so that a weight overwritten by the blend
    // would show in the last check.
    bloom->blendWeight = 0.25f;
    bloom->BlendSettings(0.3f, false);
    EXPECT_FLOAT_EQ(bloom->settings->sunIntensity, 3.2f);
    EXPECT_FLOAT_EQ(bloom->settings->outerScaleBase, 0.9f);
    // The two flags are treated differently. The lens flag is on although B alone was given it
    // here, while the bloom flag follows A although B's is off.
    EXPECT_TRUE(bloom->settings->useLensTexture);
    EXPECT_TRUE(bloom->settings->bloomEnabled) << "A's flag";
    EXPECT_EQ(bloom->settings->lensTexture, lensB) << "only B's lens lives";
    EXPECT_FLOAT_EQ(bloom->settings->lensIntensity, 0.3f);
    EXPECT_FLOAT_EQ(bloom->blendWeight, 0.25f) << "kept with one lens";

    // Neither bloom nor lens: the component switches itself off.
    bloom->settingsB->useLensTexture = false;
    bloom->BlendSettings(0.5f, true);
    // A's bloom flag is still on, so the component can turn itself off here just because this call
    // takes the flag from B.
    EXPECT_FALSE(bloom->get_enabled());
}

TEST_F(KezBloomTest, WithoutAShaderTheImageIsCopiedWithOneWarning)
{
    // Called for its side effect: the copy shader must have been added before the bloom needs it
    // for the fallback. The returned pointer isn't needed.
    CopyShader();
    KezBloom* bloom = MakeBloom(Vector3(0, 0, -1), false);
    EXPECT_FALSE(bloom->get_enabled()) << "disabled on enable";
    EXPECT_EQ(WidgetTests::ConsoleCount("has no shader"), 1);
    RenderTexture* source = RenderTexture::GetTemporary(64, 64, 0, 0);
    RenderTexture* destination = RenderTexture::GetTemporary(64, 64, 0, 0);
    // Called by hand, since the component has disabled itself. The second call is there to show
    // that the warning comes once and is not repeated for every image.
    bloom->OnRenderImage(source, destination);
    bloom->OnRenderImage(source, destination);
    // The observer reports the bloom's own passes, so the plain copy leaves no entry.
    EXPECT_TRUE(g_Drawn.empty()) << "no bloom pass";
    EXPECT_EQ(WidgetTests::ConsoleCount("copied unchanged"), 1);
    EXPECT_EQ(WidgetTests::ConsoleCount("material is null"), 0) << "copied with the plain copy material";
    RenderTexture::ReleaseTemporary(source);
    RenderTexture::ReleaseTemporary(destination);
}

// White on the 16 x 16 texels from 24 to 39 in both directions, opaque black elsewhere. The upper
// bounds are exclusive, which centres the square in a 64 x 64 picture.
MovraEngine::Color Square(int x, int y)
{
    const bool inside = x >= 24 && x < 40 && y >= 24 && y < 40;
    return inside ? MovraEngine::Color(1, 1, 1, 1) : MovraEngine::Color(0, 0, 0, 1);
}

TEST_F(KezBloomTest, AWhiteSquareGlowsIntoItsNeighbourhood)
{
    KezBloom* bloom = MakeBloom(Vector3(0, 0, -1));
    bloom->drawObserver = nullptr;
    bloom->settings->sunRatio = 0.0f; // the base look: threshold 0.8, intensity 2
    MovraEngine::Texture2D* picture = WidgetTests::MakeTexture(64, 64, &Square);
    RenderTexture* source = RenderTexture::GetTemporary(64, 64, 0, 0);
    MovraEngine::Material* copy = MovraEngine::Material::New(CopyShader());
    // Gives the bloom a render texture to read, as a camera would. Pass -1 draws all passes of the
    // material's shader.
    MovraEngine::Graphics::Blit(picture, source, copy, -1);
    // A null destination draws to the screen, which is where ReadFrame takes its pixels from.
    bloom->OnRenderImage(source, nullptr);
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    EXPECT_EQ(WidgetTests::PixelAt(frame, 32, 32)[0], 255) << "the square stays white";
    // Column 42 is the third one past the square's last white column, 39. The upper limit of 200
    // keeps a merely enlarged white square from passing as a glow.
    const int near = WidgetTests::PixelAt(frame, 42, 32)[0];
    EXPECT_GT(near, 8) << "glow just outside the square";
    EXPECT_LT(near, 200);
    EXPECT_LT(WidgetTests::PixelAt(frame, 2, 2)[0], 4) << "no glow far away";
    WidgetTests::ExpectPicture(frame, "sun-bloom-square.png");
    RenderTexture::ReleaseTemporary(source);
}

// The same square against numpy's run of the passes' formulas with the material's values
// (tests/game/systems/behaviours/fixtures/sun_bloom_reference.py).
TEST_F(KezBloomTest, AWhiteSquareMatchesTheNumpyChainWithinFourLevels)
{
    KezBloom* bloom = MakeBloom(Vector3(0, 0, -1));
    bloom->drawObserver = nullptr;
    bloom->settings->sunRatio = 0.0f;
    MovraEngine::Texture2D* picture = WidgetTests::MakeTexture(64, 64, &Square);
    RenderTexture* source = RenderTexture::GetTemporary(64, 64, 0, 0);
    MovraEngine::Graphics::Blit(picture, source, MovraEngine::Material::New(CopyShader()), -1);
    bloom->OnRenderImage(source, nullptr);
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    RenderTexture::ReleaseTemporary(source);

    TestTempDir home("movra-sun-bloom");
    const std::string values = home / "values.txt";
    const std::string expectedPath = home / "expected.rgba";
    {
        // Taken after the render, so the script works with the very numbers the shader had. The
        // comparison therefore tests the passes, and not how the bloom arrives at its values.
        MovraEngine::Material* m = bloom->get_materialProperty();
        // The enclosing block closes the stream before the script starts; otherwise part of the
        // text could still be in its buffer. Each line is a name followed by one or four numbers,
        // written with the stream's default of six significant digits.
        std::ofstream out(values);
        for (const char* name : {"_Threshold", "_SunFactor", "_FadeStart", "_FadeWidth", "_Intensity", "_SunFactor2"})
            out << name << ' ' << m->GetFloat(tressel::NewString(name)) << '\n';
        std::vector<std::string> vectors = {"_Curve", "_SunPos"};
        for (int i = 0; i < 8; ++i)
        {
            vectors.push_back("_InnerOff" + std::to_string(i));
            vectors.push_back("_OuterOff" + std::to_string(i));
        }
        for (const std::string& name : vectors)
        {
            const MovraEngine::Vector4 v = m->GetVector(tressel::NewString(name.c_str()));
            out << name << ' ' << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.w << '\n';
        }
    }
    // MOVRA_SOURCE_DIR is a string literal that the compiler joins with its neighbours. The
    // redirection sends the script's error output into the pipe, so that it appears in the failure
    // message below.
    const std::string command = "/usr/bin/python3 " MOVRA_SOURCE_DIR
                                "/tests/game/systems/behaviours/fixtures/sun_bloom_reference.py " +
                                values + " " + expectedPath + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    char buffer[4096];
    // Reads until the script closes its end, so that it can't stall on a full pipe. The buffer
    // isn't null-terminated, hence the explicit length.
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        printed.append(buffer, got);
    ASSERT_EQ(pclose(pipe), 0) << "python3 with numpy (Debian's python3-numpy) is needed:\n" << printed;
    std::ifstream in(expectedPath, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int size = WidgetTests::kFrameSize;
    // Four bytes per pixel. The loops below index by this size, so a shorter file has to stop the
    // test here.
    ASSERT_EQ(expected.size(), static_cast<size_t>(size * size * 4));
    int worst = 0, worstX = 0, worstY = 0;
    double glowWanted = 0.0, glowGot = 0.0, differences = 0.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // The reference is bottom row first, the frame top row first.
                const int want = expected[static_cast<size_t>(((size - 1 - y) * size + x) * 4 + c)];
                const int got = WidgetTests::PixelAt(frame, x, y)[c];
                glowWanted += want;
                glowGot += got;
                differences += std::abs(want - got);
                // The strict comparison keeps the first of several equally bad pixels, whose place
                // is printed on failure.
                if (std::abs(want - got) > worst)
                {
                    worst = std::abs(want - got);
                    worstX = x;
                    worstY = y;
                }
            }
    // The square's own texels are white in both: what is left is the glow around it.
    const double square = 16.0 * 16.0 * 3.0 * 255.0;
    // Without the subtraction the square would hide an error. With a wanted glow of 10000 and a
    // measured one of 20000, the full totals, 205840 and 215840, differ by just 5 %, while the
    // share of the glow alone is 2.
    const double glowShare = (glowGot - square) / (glowWanted - square);
    // Each texel within 4 levels; on the whole within half a level, and the glow's total within
    // 8 % (the device rounds its filtering a little differently from the reference).
    EXPECT_NEAR(glowShare, 1.0, 0.08) << "the glow's total against the reference's";
    // Absolute differences are summed, so brighter and darker pixels can't cancel out. The mean
    // catches a slight shift over the whole picture that the limit on the worst pixel would let
    // through.
    EXPECT_LT(differences / (size * size * 3), 0.5) << "mean difference in levels";
    EXPECT_LE(worst, 4) << "worst at (" << worstX << ", " << worstY << ")";
    // Rules out agreement between two pictures that both lack a glow. The pixel lies in column 42,
    // as in the test above.
    EXPECT_GT(expected[static_cast<size_t>((32 * size + 42) * 4)], 8) << "the reference glows too";
}
} // namespace KezBloomTests
