/*
 * Checks how player settings, quality settings and the resource manager are stored, corrected and
 * looked up. Objects come bare from ProduceObject; a test fills them and then sends them through
 * an in-memory write and read, or calls the method that corrects or applies their values. Each
 * test gets its own preference store in a temporary folder and may replace engine hooks, which are
 * shared by the process and put back in TearDown. Objects handed to Track are destroyed there too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/uikit/NSUserDefaults.h"

using namespace PlayerTestSupport;

namespace
{
// Produces the object by its class ID, without loading data into it. The cast relies on
// T::kClassId being registered for T. The caller owns the result, which is why the tests pass it
// to Track.
template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
}

// Runs the object's own write code against a memory sink. Finish has to come before the bytes are
// used, since it ends the write.
MemoryStreamBytes Write(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Returns false when the object asked for more bytes than there are. Bytes left over at the end
// are not noticed, so callers compare the fields as well.
bool Read(Object& object, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // Asked before End, while the reader is still attached to the source.
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

// Lists direct children in tree order; the fields inside a nested struct are not included.
std::vector<std::string> FieldNames(const TypeTreeNode& root)
{
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    return names;
}

class SettingsTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // A file in the temporary folder keeps the tests away from real preferences and starts
        // each one without stored keys.
        m_Store = std::make_unique<NSUserDefaults>(m_Folder.Path() + "/prefs.plist");
        PlayerPrefs::SetStore(m_Store.get());
        // A copy, because GetEngineModuleHooks returns a reference to the shared hooks that tests
        // overwrite in place.
        m_SavedHooks = GetEngineModuleHooks();
    }
    void TearDown() override
    {
        // Hooks go back first, so the objects are destroyed with the engine's own hooks in place.
        // The store is detached from PlayerPrefs while m_Store still exists; the member itself
        // dies later, with the fixture.
        GetEngineModuleHooks() = m_SavedHooks;
        for (Object* object : m_Made)
            DestroyObjectNoChecks(object);
        PlayerPrefs::SetStore(nullptr);
        PlayerTest::TearDown();
    }
    template <class T>
    T* Track(T* object)
    {
        // Takes over ownership: a tracked object must not be destroyed by the test as well.
        m_Made.push_back(object);
        return object;
    }

    TempFolder m_Folder;
    std::unique_ptr<NSUserDefaults> m_Store;
    EngineModuleHooks m_SavedHooks;
    std::vector<Object*> m_Made;
};

// Global, so that a plain function without captured state can count the calls.
int g_ResolutionRequests = 0;
void CountResolutionRequest()
{
    ++g_ResolutionRequests;
}
}

// Player settings.

TEST_F(SettingsTest, PlayerSettingsLayoutKeepsEveryFieldInOrder)
{
    PlayerSettings* settings = Track(Make<PlayerSettings>());
    ASSERT_NE(settings, nullptr);
    TypeTreeNode root;
    GenerateTypeTree(*settings, root, 0);
    EXPECT_EQ(root.m_Type, "PlayerSettings");
    EXPECT_EQ(root.m_Version, 3);
    const std::vector<std::string> names = FieldNames(root);
    // Stops the test on a wrong count, since the fixed indices below would otherwise read past the
    // end.
    ASSERT_EQ(names.size(), 62u);
    EXPECT_EQ(names.front(), "AndroidProfiler");
    // Positions in the middle catch a field that was added in one place and dropped in another,
    // which leaves the count at 62.
    EXPECT_EQ(names[36], "Override IPod Music");
    EXPECT_EQ(names[37], "Prepare IOS For Recording");
    EXPECT_EQ(names[58], "m_SupportedAspectRatios");
    EXPECT_EQ(names.back(), "metroEnableLowLatencyPresentationAPI");
    const TypeTreeNode* hotspot = root.FindChildByPath("cursorHotspot");
    ASSERT_NE(hotspot, nullptr);
    EXPECT_EQ(hotspot->m_Type, "Vector2f");
    // Tests this one bit and leaves the other flags open.
    EXPECT_NE(hotspot->m_MetaFlag & 0x200000u, 0u);
    const TypeTreeNode* cursor = root.FindChildByPath("defaultCursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->m_Type, "PPtr<Texture2D>");
    EXPECT_EQ(settings->iPhoneBundleIdentifier, "com.Company.ProductName");
}

TEST_F(SettingsTest, PlayerSettingsRewriteOldValuesWhenRead)
{
    struct Case
    {
        int graphics;
        int resolution;
        int expectedGraphics;
        int expectedResolution;
    };
    // Columns are stored graphics, stored resolution and the two values expected after reading.
    // 9000 turns into 4, resolution 2 into 0 and resolution 1 into 6; the other values pass
    // through unchanged, -1 included.
    const Case cases[] = {{9000, 2, 4, 0}, {3, 1, 3, 6}, {-1, 0, -1, 0}, {2, 5, 2, 5}};
    for (const Case& c : cases)
    {
        PlayerSettings* source = Track(Make<PlayerSettings>());
        source->targetIOSGraphics = c.graphics;
        source->targetResolution = c.resolution;
        source->productName = "Round trip";
        source->runInBackground = true;
        PlayerSettings* copy = Track(Make<PlayerSettings>());
        // The round trip alone has to convert the values, as CheckConsistency is not called here.
        ASSERT_TRUE(Read(*copy, Write(*source)));
        EXPECT_EQ(copy->targetIOSGraphics, c.expectedGraphics);
        EXPECT_EQ(copy->targetResolution, c.expectedResolution);
        // Fields with nothing to convert show that the rest of the object still arrives intact.
        EXPECT_EQ(copy->productName, "Round trip");
        EXPECT_TRUE(copy->runInBackground);
    }
}

TEST_F(SettingsTest, PlayerSettingsClampAndAnswerOrientations)
{
    PlayerSettings* settings = Track(Make<PlayerSettings>());
    // One value lies above its range and one below: 7 comes down to 2, and -3 comes up to 0.
    settings->m_RenderingPath = 7;
    settings->m_ActiveColorSpace = -3;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_RenderingPath, 2);
    EXPECT_EQ(settings->m_ActiveColorSpace, 0);

    settings->allowedAutorotateToLandscapeRight = false;
    EXPECT_TRUE(settings->IsOrientationAllowed(0));
    EXPECT_FALSE(settings->IsOrientationAllowed(2));
    EXPECT_FALSE(settings->IsOrientationAllowed(4));
    // Both 2 and 4 answer false, but just one message is logged: 2 is a valid orientation that is
    // switched off, while 4 is outside the range.
    EXPECT_EQ(CountOccurrences(Output(), "orientation out of range"), 1);

    // Linear colour needs sRGB rendering from the device.
    settings->m_ActiveColorSpace = 1;
    // The hook is not set yet, so the setting of 1 is answered with 0.
    EXPECT_EQ(settings->GetSupportedColorSpace(), 0);
    GetEngineModuleHooks().graphicsCapsHasSRGB = [] { return true; };
    EXPECT_EQ(settings->GetSupportedColorSpace(), 1);

    EXPECT_EQ(settings->GetAudioCategory(), 1);
    settings->overrideIPodMusic = true;
    // The override moves the category from 1 to 2 without allowing other audio to mix in.
    EXPECT_EQ(settings->GetAudioCategory(), 2);
    EXPECT_FALSE(settings->GetAllowMixingWithOtherAudio());
    settings->prepareIOSForRecording = true;
    // Recording wins over the override, which is still on: the category is 4 and not 2.
    EXPECT_EQ(settings->GetAudioCategory(), 4);
}

// Quality settings.

TEST_F(SettingsTest, QualityDefaultsAreTheSixBuiltInLevels)
{
    QualitySettings* quality = Track(Make<QualitySettings>());
    // A bare object has no levels. CheckConsistency fills the empty list with the built-in ones
    // instead of leaving nothing to select.
    EXPECT_EQ(quality->GetLevelCount(), 0);
    quality->CheckConsistency();
    EXPECT_EQ(quality->GetNames(),
              (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    quality->SetDefaultValues();
    EXPECT_EQ(quality->GetCurrentIndex(), 3);
    EXPECT_FLOAT_EQ(quality->GetShadowDistance(), 40.0f);
    // Values from the last two levels show that the table was filled to its end and in order.
    EXPECT_EQ(quality->GetLevels()[5].particleRaycastBudget, 4096);
    EXPECT_EQ(quality->GetLevels()[4].antiAliasing, 2);
}

TEST_F(SettingsTest, QualityConsistencyClampsEveryField)
{
    struct Case
    {
        // Sets one bad value, and check tells whether the correction gave the expected one; what
        // names the case in a failure.
        std::function<void(QualitySetting&)> set;
        std::function<bool(const QualitySetting&)> check;
        const char* what;
    };
    // Fields with a few legal values fall to the next lower one: anti-aliasing takes 0, 2, 4 or 8,
    // so 6 gives 4 and 1 gives 0. Blend weights and cascades work the same way, with blend weights
    // starting at 1, so 0 is raised to 1. NAN needs its own case because every ordered comparison
    // with it is false, which lets it slip through a simple clamp. The raycast budget has no lower
    // limit.
    const Case cases[] = {
        {[](QualitySetting& q) { q.antiAliasing = 3; }, [](const QualitySetting& q) { return q.antiAliasing == 2; }, "aa 3"},
        {[](QualitySetting& q) { q.antiAliasing = 6; }, [](const QualitySetting& q) { return q.antiAliasing == 4; }, "aa 6"},
        {[](QualitySetting& q) { q.antiAliasing = 16; }, [](const QualitySetting& q) { return q.antiAliasing == 8; }, "aa 16"},
        {[](QualitySetting& q) { q.antiAliasing = 1; }, [](const QualitySetting& q) { return q.antiAliasing == 0; }, "aa 1"},
        {[](QualitySetting& q) { q.blendWeights = 3; }, [](const QualitySetting& q) { return q.blendWeights == 2; }, "bw 3"},
        {[](QualitySetting& q) { q.blendWeights = 0; }, [](const QualitySetting& q) { return q.blendWeights == 1; }, "bw 0"},
        {[](QualitySetting& q) { q.blendWeights = 7; }, [](const QualitySetting& q) { return q.blendWeights == 4; }, "bw 7"},
        {[](QualitySetting& q) { q.shadowCascades = 3; }, [](const QualitySetting& q) { return q.shadowCascades == 2; }, "sc 3"},
        {[](QualitySetting& q) { q.shadowCascades = 9; }, [](const QualitySetting& q) { return q.shadowCascades == 4; }, "sc 9"},
        {[](QualitySetting& q) { q.pixelLightCount = -2; }, [](const QualitySetting& q) { return q.pixelLightCount == 0; }, "plc"},
        {[](QualitySetting& q) { q.shadowDistance = -5.0f; }, [](const QualitySetting& q) { return q.shadowDistance == 0.0f; }, "sd"},
        {[](QualitySetting& q) { q.shadowDistance = NAN; }, [](const QualitySetting& q) { return q.shadowDistance == 0.0f; }, "sd nan"},
        {[](QualitySetting& q) { q.lodBias = -1.0f; }, [](const QualitySetting& q) { return q.lodBias == 0.0f; }, "lod"},
        {[](QualitySetting& q) { q.textureQuality = 40; }, [](const QualitySetting& q) { return q.textureQuality == 10; }, "tq"},
        {[](QualitySetting& q) { q.vSyncCount = 5; }, [](const QualitySetting& q) { return q.vSyncCount == 2; }, "vsync"},
        {[](QualitySetting& q) { q.maximumLODLevel = 9; }, [](const QualitySetting& q) { return q.maximumLODLevel == 7; }, "maxlod"},
        {[](QualitySetting& q) { q.particleRaycastBudget = -3; }, [](const QualitySetting& q) { return q.particleRaycastBudget == -3; }, "budget kept"},
    };
    QualitySettings* quality = Track(Make<QualitySettings>());
    quality->SetDefaultValues();
    for (const Case& c : cases)
    {
        // The cases share level 0. Each one leaves a corrected value behind, which the next check
        // accepts as it is.
        c.set(quality->GetLevels()[0]);
        quality->CheckConsistency();
        EXPECT_TRUE(c.check(quality->GetLevels()[0])) << c.what;
    }
}

TEST_F(SettingsTest, QualityLevelComesFromThePreferenceAndIsClamped)
{
    struct Case
    {
        int stored;
        int levels;
        bool hasPreference;
        int preference;
        int expected;
    };
    // In turn: the preference 2 beats the stored 5; 9 is cut to 2, the last of three levels; -4 is
    // raised to 0; and without a preference the stored 4 stays.
    const Case cases[] = {{5, 6, true, 2, 2}, {1, 3, true, 9, 2}, {1, 3, true, -4, 0}, {4, 6, false, 0, 4}};
    for (const Case& c : cases)
    {
        // The cases share one store, so a preference left by the third would decide the fourth.
        m_Store->removeObjectForKey(QualitySettings::kPreferenceKey);
        if (c.hasPreference)
            PlayerPrefs::SetInt(QualitySettings::kPreferenceKey, c.preference);
        QualitySettings* quality = Track(Make<QualitySettings>());
        quality->SetDefaultValues();
        quality->GetLevels().resize(static_cast<size_t>(c.levels));
        // Sets the stored field without writing the preference; otherwise the first case would end
        // at 5 and not at 2.
        quality->SetCurrentLevelField(c.stored);
        // Has to come last: it reads the preference and clamps the index to the number of levels
        // present at that moment.
        quality->OnAfterLoad(1);
        EXPECT_EQ(quality->GetCurrentIndex(), c.expected) << c.stored << " " << c.preference;
    }
}

TEST_F(SettingsTest, SettingTheLevelStoresThePreferenceAndAppliesIt)
{
    g_ResolutionRequests = 0;
    int anisotropy = -1;
    static int* s_Anisotropy = nullptr;
    // A lambda without captures can't reach the local variable, but it can go through a static
    // pointer.
    s_Anisotropy = &anisotropy;
    GetEngineModuleHooks().screenReRequestResolution = &CountResolutionRequest;
    GetEngineModuleHooks().setTextureAnisotropicFiltering = [](int mode) { *s_Anisotropy = mode; };

    QualitySettings* quality = Track(Make<QualitySettings>());
    quality->SetDefaultValues();
    // There are six levels, so 7 is clamped to 5, and the preference receives the clamped index
    // and not the 7.
    quality->SetCurrentLevel(7, true);
    EXPECT_EQ(quality->GetCurrentIndex(), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(QualitySettings::kPreferenceKey, -1), 5);
    EXPECT_EQ(anisotropy, 2);

    // Good to Beautiful changes anti-aliasing and asks for the surface again; Beautiful to
    // Fantastic keeps anti-aliasing and sync, and does not.
    quality->SetCurrentLevel(3, false);
    // Drops the requests that the calls above may have made, so the counts below start from zero.
    g_ResolutionRequests = 0;
    quality->SetCurrentLevel(4, true);
    EXPECT_EQ(g_ResolutionRequests, 1);
    quality->SetCurrentLevel(5, true);
    EXPECT_EQ(g_ResolutionRequests, 1);
    // Without expensive changes nothing is requested.
    quality->SetCurrentLevel(0, false);
    EXPECT_EQ(g_ResolutionRequests, 1);
    quality->SetCurrentLevel(-3, true);
    // A negative index is clamped to the first level.
    EXPECT_EQ(quality->GetCurrentIndex(), 0);
}

TEST_F(SettingsTest, QualityFieldSettersClampOrCheck)
{
    QualitySettings* quality = Track(Make<QualitySettings>());
    quality->SetDefaultValues();
    // Pairs of requested and resulting cascades: the setter rounds down like CheckConsistency, so
    // 3 gives 2, and it raises 0 to 1.
    const int cascades[][2] = {{3, 2}, {0, 1}, {9, 4}, {2, 2}};
    for (const auto& c : cascades)
    {
        quality->SetShadowCascades(c[0]);
        EXPECT_EQ(quality->GetCurrent().shadowCascades, c[1]) << c[0];
    }
    quality->SetBlendWeights(3);
    EXPECT_EQ(quality->GetCurrent().blendWeights, 2);
    // Projection ends at 1, so 5 is cut to that.
    quality->SetShadowProjection(5);
    EXPECT_EQ(quality->GetCurrent().shadowProjection, 1);
    quality->SetShadowDistance(-1.0f);
    EXPECT_EQ(quality->GetCurrent().shadowDistance, 0.0f);
    quality->SetMasterTextureLimit(30);
    EXPECT_EQ(quality->GetCurrent().textureQuality, 10);
    // Field setters never touch the preference.
    EXPECT_FALSE(PlayerPrefs::HasKey(QualitySettings::kPreferenceKey));
}

TEST_F(SettingsTest, QualityLevelsSurviveAStoredRoundTrip)
{
    QualitySettings* source = Track(Make<QualitySettings>());
    source->SetDefaultValues();
    // A name that differs from the built-in one proves that the copy took its levels from the
    // bytes and did not fill in defaults.
    source->GetLevels()[2].name = "Custom";
    QualitySettings* copy = Track(Make<QualitySettings>());
    ASSERT_TRUE(Read(*copy, Write(*source)));
    EXPECT_EQ(copy->GetLevelCount(), 6);
    EXPECT_EQ(copy->GetNames()[2], "Custom");
    EXPECT_EQ(copy->GetCurrentIndex(), 3);
    EXPECT_FLOAT_EQ(copy->GetLevels()[5].shadowDistance, 150.0f);
}

// Resource manager.

TEST_F(SettingsTest, ResourcePathsMatchWithoutCaseAndKeepStreamOrder)
{
    ResourceManager* resources = Track(Make<ResourceManager>());
    // The collector does not follow the listed references.
    EXPECT_TRUE(resources->IsReferenceFree());
    // The key "textures/logo" occurs twice with another entry between, and a fourth key merely
    // begins with it. A lookup has to return the two as neighbours and leave the longer one out.
    resources->SetContainer({{"textures/logo", PPtr<Object>(2)},
                             {"sounds/hit", PPtr<Object>(4)},
                             {"textures/logo", PPtr<Object>(6)},
                             {"textures/logo.png", PPtr<Object>(8)}});
    auto range = resources->FindResourceByPath("Textures/LOGO");
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second.GetInstanceID(), 2);
    // Equal keys keep the order they were given in: 2 before 6.
    EXPECT_EQ((range.first + 1)->second.GetInstanceID(), 6);
    range = resources->FindResourceByPath("sounds/hit.wav");
    // An unknown path gives an empty range, with both ends equal.
    EXPECT_EQ(range.first, range.second);
    range = resources->FindResourceByPath("SOUNDS/HIT");
    ASSERT_EQ(std::distance(range.first, range.second), 1);

    // The stored form reads back in the same order.
    ResourceManager* copy = Track(Make<ResourceManager>());
    ASSERT_TRUE(Read(*copy, Write(*resources)));
    ASSERT_EQ(copy->GetContainer().size(), 4u);
    range = copy->FindResourceByPath("textures/logo");
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second.GetInstanceID(), 2);
}

TEST_F(SettingsTest, DependencyCyclesEndAfterEachAssetOnce)
{
    ResourceManager* resources = Track(Make<ResourceManager>());
    // The graph needs real objects, because the dependencies refer to them by instance ID.
    Object* a = Track(ProduceObject(ClassNameToId("Texture2D"), 0, 40, kCreateObjectDefault));
    Object* b = Track(ProduceObject(ClassNameToId("Material"), 0, 40, kCreateObjectDefault));
    ResourceManagerDependency first;
    first.m_Object = PPtr<Object>(a->GetInstanceID());
    // The first asset leads to the second and the second back to the first. The reference with ID
    // 0 points to nothing and must be skipped.
    first.m_Dependencies = {PPtr<Object>(b->GetInstanceID()), PPtr<Object>(0)};
    ResourceManagerDependency second;
    second.m_Object = PPtr<Object>(b->GetInstanceID());
    second.m_Dependencies = {PPtr<Object>(a->GetInstanceID())};
    resources->SetDependentAssets({first, second});
    // Following the cycle without remembering visited assets would not end, so returning from this
    // call is the result being tested.
    resources->PreloadDependencies(a->GetInstanceID());
    // An ID without a dependency entry is accepted too and loads nothing from the list.
    resources->PreloadDependencies(12345);
    SUCCEED();
}
