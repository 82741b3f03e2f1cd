// TextGenerator, Font, GUITexture, GUIText and GUILayer: the managed classes over the bodies
// reached by name, on a static fixture font (size 10, line spacing 12, 'a'..'z' 5 wide) with
// the real layout and no graphics device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "base/ThreadId.h"
#include "base/Logging.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Text/TextBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
using InternalCallTests::Raised;

// Warnings logged since the running test's SetUp, in order, so a test can check both their number
// and their text by index.
std::vector<std::string> g_Warnings;

// Installed as the log preprocess hook. It receives the message by reference but only copies it,
// so the text that goes on to the log is unchanged.
void CollectWarnings(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    // The mode is a set of flags, so the warning bit is masked out rather than compared; a message
    // with other bits set as well is still collected.
    if (mode & kLogModeWarning)
        g_Warnings.push_back(message);
}

// What the rebuild listeners of the tests saw, in order.
std::vector<std::string> g_Rebuilt;

// A managed class whose static methods serve as delegate targets. Each method pushes its own tag,
// so g_Rebuilt shows both who was called and in which order. OnRebuilt also records whether a font
// really arrived.
struct RebuiltProbe : tressel::Object
{
    static void OnRebuilt(MovraEngine::Font* font) { g_Rebuilt.push_back(font != nullptr ? "event" : "event(null)"); }
    static void OnSecondRebuilt(MovraEngine::Font*) { g_Rebuilt.push_back("second"); }
    static void OnCallback() { g_Rebuilt.push_back("callback"); }
};
// The strings given here are the names that Handler looks up at run time. A new probe method has
// to be listed here too, or a delegate cannot be built over it by name.
tressel::ClassDef<RebuiltProbe> s_RebuiltProbe("TextTests.dll", "TextTests", "RebuiltProbe",
                                               [](tressel::ClassBuilder<RebuiltProbe>& c) {
    c.Method<&RebuiltProbe::OnRebuilt>("OnRebuilt");
    c.Method<&RebuiltProbe::OnSecondRebuilt>("OnSecondRebuilt");
    c.Method<&RebuiltProbe::OnCallback>("OnCallback");
});

// Process-wide start-up shared by all tests of the binary. It runs once, before the first fixture,
// because class tables and managers outlive single tests.
class TextBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        // Native classes have to be known before ProduceObject, CreateGameObject or a wrapper can
        // ask for them, so this comes ahead of the managed registrations and of the tag manager
        // created below.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClass();
            RegisterFontClass();
            RegisterShaderClass();
            RegisterMaterialClass();
            RegisterTextureClasses();
            RegisterCameraClass();
            RegisterGUITextClasses();
            RegisterGUITextureClass();
            RegisterGUILayerClass();
        });
        // The managed classes and the bodies of their calls are registered before the engine
        // assembly starts.
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::RegisterMovraEngineText();
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterTextBindings();
        StartEngineAssemblyForTests();
        // Fills the manager slot only when it is empty, so a tag manager that already exists is
        // neither replaced nor leaked.
        if (GetTagManagerPtr() == nullptr)
            SetManagerInTable(kTagManager, ProduceObject(TagManager::kClassId, 0, 40, kCreateObjectDefault));
        // The hit test of the GUI layer sets its window rectangle on this manager.
        CreateRenderManager();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new TextBindingsEnvironment);

using MovraEngine::TextGenerator;
using MovraEngine::TextLayoutSettings;

// Builds a fresh native font, its material and the managed wrapper for each test, so a test may
// change the font (names, case conversion) without affecting the next one.
class TextBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both lists are globals and would otherwise still hold the previous test's entries.
        g_Warnings.clear();
        g_Rebuilt.clear();
        SetLogPreprocessHook(CollectWarnings);
        font = static_cast<::Font*>(ProduceObject(::Font::kClassId, 0, 40, kCreateObjectDefault));
        font->SetDefaultValues();
        font->SetFontSize(10);
        // Every laid-out line is 12 high with this value, which is where the 24 for two wrapped
        // lines comes from.
        font->SetLineSpacingField(12.0f);
        font->SetAscent(8.0f);
        // Each rectangle value differs from its neighbours so that swapped fields show up: the
        // texture rectangle is 0.25, 0.5, 0.125, 0.0625 and the glyph rectangle is 5 wide with a
        // height of -9. Only 'q' is flipped. Capitals get no entry, and the tests use them as
        // missing characters.
        for (int c = 'a'; c <= 'z'; ++c)
            font->AddCharacterInfo(Rectf(0.25f, 0.5f, 0.125f, 0.0625f), Rectf(0.0f, -1.0f, 5.0f, -9.0f), c, c == 'q',
                                   10, 0, 5.0f);
        // The space has a width of 3 but no height, so "ab c" advances 5 + 5 + 3 + 5 = 18.
        font->AddCharacterInfo(Rectf(), Rectf(0.0f, 0.0f, 3.0f, 0.0f), ' ', false, 10, 0, 3.0f);
        // Has to follow the last AddCharacterInfo, so that the lookup covers the letters and the
        // space.
        font->RebuildCharacterLookup();
        material = static_cast<::Material*>(ProduceObject(::Material::kClassId, 0, 40, kCreateObjectDefault));
        material->SetDefaultValues();
        // The font refers to its material by instance ID and does not own it here, which is why
        // TearDown destroys the material separately.
        font->GetDefaultMaterialPPtr().SetInstanceID(material->GetInstanceID());
        managedFont = static_cast<MovraEngine::Font*>(GetScriptingWrapper(font));
    }
    // Takes things down from user to used: game objects whose texts refer to the font, then the
    // state derived from them, then loose objects, and the material and font last.
    void TearDown() override
    {
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        // Runs once the elements are destroyed but while the font and material still exist, so
        // that nothing pending is settled against a dead font.
        if (GUIManager* manager = GetGUIManagerPtr())
            manager->ApplyPending();
        // Drops the generated text meshes before the font they were laid out with goes away.
        TextMeshGenerator::Flush();
        // These belong to no game object, so destroying the hierarchies above does not reach them.
        for (::Object* object : made)
            DestroyObjectNoChecks(object);
        DestroyObjectNoChecks(material);
        DestroyObjectNoChecks(font);
        // The event is a static field. Handlers left in it would also be called for the fonts of
        // later tests.
        MovraEngine::Font::textureRebuilt = nullptr;
        // Ends the collecting, so messages logged between tests do not land in g_Warnings.
        SetLogPreprocessHook(nullptr);
    }

    // White text at scale 1 in a box of the given size; the tests change single fields of the
    // result.
    TextLayoutSettings Settings(float width = 100.0f, float height = 100.0f) const
    {
        // Value-initialised, so what is not set below starts at zero: no size or style override,
        // no best fit, and a pivot at the origin. A static font then has nothing to warn about.
        TextLayoutSettings s{};
        s.font = managedFont;
        s.color = MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.extents = MovraEngine::Vector2(width, height);
        return s;
    }

    // A delegate of the type over a static method of the probe (the callback takes nothing).
    tressel::Delegate* Handler(const char* method, tressel::Class* type)
    {
        // The method is looked up by name and parameter count together, so a wrong count would not
        // find it.
        const int arguments = std::string(method) == "OnCallback" ? 0 : 1;
        tressel::MethodHandle handle = tressel::FindMethod(tressel::ClassOf<RebuiltProbe>(), method, arguments);
        // The target is null because the probe's methods are static.
        return tressel::CreateDelegate(type, nullptr, handle.method);
    }

    // Creates an object with a Transform and up to three more components, and hands it to TearDown
    // for destruction.
    GameObject* NewObject(const char* name, const char* a, const char* b = nullptr, const char* c = nullptr)
    {
        // The component names form a list ended by a null pointer. An omitted b or c is itself
        // null and ends the list early; the final nullptr is needed when all three are given.
        GameObject* go = CreateGameObject(name, "Transform", a, b, c, nullptr);
        objects.push_back(go);
        return go;
    }

    ::Font* font = nullptr;
    ::Material* material = nullptr;
    // Wrapper of the native font above; calls on it reach that same object, so a test can change
    // one side and read the other.
    MovraEngine::Font* managedFont = nullptr;
    // Roots destroyed with their whole hierarchy in TearDown.
    std::vector<GameObject*> objects;
    // Objects outside any hierarchy, such as a texture or a material copy, which TearDown destroys
    // one by one.
    std::vector<::Object*> made;
};

tressel::String* Text(const char* utf8) { return tressel::NewString(utf8); }

// --- TextGenerator -------------------------------------------------------------------------

TEST_F(TextBindingsTest, InitMakesOneRecordAndDisposalClearsThePointerSoLaterCallsRaise)
{
    // Generators of earlier tests may still await collection, so the counts are compared with this
    // starting value and not with zero.
    const int64_t before = TextBindings::LiveGeneratorRecords();
    TextGenerator* generator = TextGenerator::New();
    ASSERT_NE(generator->m_Ptr, nullptr);
    EXPECT_EQ(TextBindings::GeneratorRecord(generator), generator->m_Ptr);
    EXPECT_EQ(TextBindings::LiveGeneratorRecords(), before + 1);
    // Starting capacities of the managed lists: 51 characters, four vertices for each of them
    // (204), and 20 lines.
    EXPECT_EQ(tressel::ArrayLength(generator->m_Verts->items), 51u * 4u);
    EXPECT_EQ(tressel::ArrayLength(generator->m_Characters->items), 51u);
    EXPECT_EQ(tressel::ArrayLength(generator->m_Lines->items), 20u);

    // A second Init replaces the record and frees the old one.
    InternalCallTests::Call<void>("MovraEngine.TextGenerator::Init", static_cast<ScriptingObjectPtr>(generator));
    EXPECT_EQ(TextBindings::LiveGeneratorRecords(), before + 1);

    generator->Dispose();
    EXPECT_EQ(generator->m_Ptr, nullptr);
    EXPECT_EQ(TextBindings::LiveGeneratorRecords(), before);
    // With the pointer already cleared, both a repeated Dispose and the finaliser must find
    // nothing to free. The finaliser is called by hand because the collector's timing is not
    // predictable.
    generator->Dispose();
    generator->Finalize();
    EXPECT_EQ(TextBindings::LiveGeneratorRecords(), before) << "a second disposal frees nothing";
    // The managed object is still alive here; only its record pointer is null. Reading, populating
    // and copying out all have to raise instead of following that pointer.
    EXPECT_EQ(Raised([&] { generator->get_vertexCount(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { generator->Populate(Text("abc"), Settings()); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { generator->GetVerticesArray(); }), "NullReferenceException: GetRef");
    // Calls the body directly with a null object, which a call through the managed method could
    // not do. A missing object raises the same message as a missing record.
    EXPECT_EQ(Raised([&] {
                  InternalCallTests::Call<int32_t>("MovraEngine.TextGenerator::get_lineCount",
                                                   static_cast<ScriptingObjectPtr>(nullptr));
              }),
              "NullReferenceException: GetRef");
}

// Every other generator is disposed; of the rest, the first `kept` stay reachable through
// `held` (a collected array), the others become garbage.
[[gnu::noinline]] void MakeGenerators(int count, TextGenerator** held, int kept)
{
    // The function is kept out of line so that its frame, with its generator pointers, is gone
    // when the caller collects; a conservative collector takes any leftover pointer on the stack
    // for a live reference.
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        TextGenerator* generator = TextGenerator::New(4);
        // With count 48 and kept 8, the 24 even ones are disposed at once. Of the 24 odd ones,
        // those with i = 1, 3, ... 15 are held, and the remaining 16 become garbage that still
        // owns a record.
        if (i % 2 == 0)
            generator->Dispose();
        else if (n < kept)
            held[n++] = generator;
    }
}

TEST_F(TextBindingsTest, CollectedGeneratorsFreeTheirRecordsOnce)
{
    // Earlier tests' garbage goes first; what the conservative collector still keeps of it may
    // go at any later collection, so only the generators this test holds bound the count below.
    for (int round = 0; round < 4; ++round)
    {
        // Collecting finds the unreachable objects and the second call runs the finalisers that
        // are due. Several rounds are made because objects released in one round can free others
        // in the next.
        GC_gcollect();
        tressel::RunPendingFinalizers();
    }
    const int64_t before = TextBindings::LiveGeneratorRecords();
    const int kKept = 8;
    // Allocated from the collector so that its contents are scanned: the pointers stored in it
    // keep the generators alive. Memory from plain malloc would not be scanned, and the held
    // generators could be collected.
    auto** held = static_cast<TextGenerator**>(GC_MALLOC(sizeof(TextGenerator*) * kKept));
    ASSERT_NE(held, nullptr);
    MakeGenerators(48, held, kKept);
    // 48 records were made and the 24 disposed ones are already gone, before any collection.
    EXPECT_EQ(TextBindings::LiveGeneratorRecords(), before + 24);
    for (int i = 0; i < 4; ++i)
    {
        GC_gcollect();
        tressel::RunPendingFinalizers();
    }
    // Disposed ones were finalised too: a double free would take the 24 disposed records off
    // again, below the held ones (and trip the sanitiser).
    EXPECT_GE(TextBindings::LiveGeneratorRecords(), kKept);
    // Of the 24 records left, 8 are held and 16 are garbage. Up to 12 of those may survive through
    // stray pointers, so at least 4 must have been finalised for the test to pass.
    EXPECT_LE(TextBindings::LiveGeneratorRecords(), before + kKept + 12)
        << "the collector finalised too few generators";
    // The held generators still have their records after all the collections. Reading the array
    // here also keeps it in use until then.
    for (int i = 0; i < kKept; ++i)
        EXPECT_NE(TextBindings::GeneratorRecord(held[i]), nullptr);
}

TEST_F(TextBindingsTest, PopulateLaysTheTextOutAndTheResultFormsAgree)
{
    TextGenerator* generator = TextGenerator::New();
    ASSERT_TRUE(generator->Populate(Text("ab c"), Settings()));
    const TextGenerationResult& record = *TextBindings::GeneratorRecord(generator);
    // Five quads of four vertices: one for each of the four characters, the space included, and
    // one more at the end. "abc" gives 16 by the same count.
    EXPECT_EQ(generator->get_vertexCount(), 20);
    EXPECT_EQ(generator->get_characterCount(), static_cast<int32_t>(record.characters.size()));
    EXPECT_EQ(generator->get_lineCount(), 1);
    // The space counts as visible, while the extra entry at the end does not.
    EXPECT_EQ(generator->VisibleCharacterCount(), 4);
    const MovraEngine::Rect extents = generator->get_rectExtents();
    EXPECT_EQ(extents.m_XMin, 0.0f);
    EXPECT_EQ(extents.m_Width, record.extents.x);
    EXPECT_EQ(extents.m_Height, record.extents.y);

    tressel::List<MovraEngine::UIVertex>* vertices = generator->get_verts();
    ASSERT_EQ(vertices->size, static_cast<int32_t>(record.vertices.size()));
    // The copy is compared byte by byte at 60 bytes a vertex, so the managed and native vertex
    // must have the same size and field order. A field added to one side only breaks this.
    EXPECT_EQ(std::memcmp(vertices->items->Items(), record.vertices.data(), record.vertices.size() * 60), 0);
    auto* array = generator->GetCharactersArray();
    ASSERT_EQ(tressel::ArrayLength(array), record.characters.size());
    // The same layout rule for character entries, at 12 bytes each.
    EXPECT_EQ(std::memcmp(array->Items(), record.characters.data(), record.characters.size() * 12), 0);
    auto* lines = generator->get_lines();
    ASSERT_EQ(lines->size, 1);
    EXPECT_EQ(lines->items->Items()[0].height, record.lines[0].height);
    // Second 'b' quad: the pen after 'a' is 5 wide.
    EXPECT_FLOAT_EQ(vertices->items->Items()[4].position.x - vertices->items->Items()[0].position.x, 5.0f);
}

TEST_F(TextBindingsTest, PopulatePassesColourAnchorAndPivotThrough)
{
    TextGenerator* generator = TextGenerator::New();
    TextLayoutSettings settings = Settings(100.0f, 40.0f);
    settings.color = MovraEngine::Color(1.0f, 0.5f, 0.0f, 0.25f);
    ASSERT_TRUE(generator->Populate(Text("ab"), settings));
    const TextGenerationResult& record = *TextBindings::GeneratorRecord(generator);
    ASSERT_FALSE(record.vertices.empty());
    const ColorRGBA32 color = record.vertices[0].color;
    // The channels 1, 0.5, 0 and 0.25 become 255, 128, 0 and 64; 0.25 x 255 is 63.75. The
    // tolerance of 1 leaves the exact rounding to the test devoted to it.
    EXPECT_EQ(color.r, 255);
    EXPECT_NEAR(color.g, 128, 1);
    EXPECT_EQ(color.b, 0);
    EXPECT_NEAR(color.a, 64, 1);
    // Copied out as values, because the next Populate writes its result into the generator's
    // record and would change what a reference shows.
    const float upperLeftX = record.vertices[0].position.x;
    const float upperLeftY = record.vertices[0].position.y;

    // Centred in the 100 x 40 box around its middle: the 10-wide text moves right by 45 and
    // the rectangle's pivot shifts everything by half the box.
    settings.textAnchor = MovraEngine::TextAnchor::MiddleCenter;
    settings.pivot = MovraEngine::Vector2(0.5f, 0.5f);
    ASSERT_TRUE(generator->Populate(Text("ab"), settings));
    const TextGenerationResult& centred = *TextBindings::GeneratorRecord(generator);
    // (100 - 10) / 2 = 45 to the right for the anchor, less 0.5 x 100 = 50 for the pivot, so the
    // first vertex ends up 5 to the left of where it was.
    EXPECT_NEAR(centred.vertices[0].position.x - upperLeftX, 45.0f - 50.0f, 0.01f);
    EXPECT_NE(centred.vertices[0].position.y, upperLeftY);
}

TEST_F(TextBindingsTest, AnUnchangedPopulateSkipsTheEngine)
{
    TextGenerator* generator = TextGenerator::New();
    TextLayoutSettings settings = Settings();
    settings.color.g = 0.5f;
    ASSERT_TRUE(generator->Populate(Text("abc"), settings));
    generator->get_verts();
    // This flag is the test's probe. Reading the vertices sets it and a Populate that really lays
    // out clears it, so a flag still set after Populate means that the earlier result was reused.
    ASSERT_TRUE(generator->m_CachedVerts);
    // The change is a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case
    {
        const char* what;
        void (*change)(TextLayoutSettings&);
        bool repopulates;
    };
    // Colours count as equal when their 8-bit values are: 0.5 and 0.501 both give 128 (127.5 + 0.5
    // and 127.755 + 0.5, truncated), whereas 0.25 gives 64 and needs a new layout. The flag
    // generateOutOfBounds alone does not trigger one.
    const Case cases[] = {
        {"same settings", [](TextLayoutSettings&) {}, false},
        {"generateOutOfBounds only", [](TextLayoutSettings& s) { s.generateOutOfBounds = true; }, false},
        {"colour within one 8-bit step", [](TextLayoutSettings& s) { s.color.g = 0.501f; }, false},
        {"font size", [](TextLayoutSettings& s) { s.fontSize = 12; }, true},
        {"pivot", [](TextLayoutSettings& s) { s.pivot.x = 0.5f; }, true},
        {"colour", [](TextLayoutSettings& s) { s.color.g = 0.25f; }, true},
        {"anchor", [](TextLayoutSettings& s) { s.textAnchor = MovraEngine::TextAnchor::LowerRight; }, true},
    };
    for (const Case& c : cases)
    {
        // Goes back to the base settings first, since the previous case may have left others
        // behind, and then sets the flag again. Each case thus starts from the same state,
        // whatever its place in the table.
        generator->Populate(Text("abc"), settings);
        generator->get_verts();
        TextLayoutSettings changed = settings;
        c.change(changed);
        generator->Populate(Text("abc"), changed);
        EXPECT_EQ(!generator->m_CachedVerts, c.repopulates) << c.what;
    }
    generator->Populate(Text("abc"), settings);
    generator->get_verts();
    generator->Populate(Text("abd"), settings);
    EXPECT_FALSE(generator->m_CachedVerts) << "another text";
    generator->get_verts();
    // The text and settings that follow are the same as before, so only the invalidation can cause
    // the new layout.
    generator->Invalidate();
    generator->Populate(Text("abd"), settings);
    EXPECT_FALSE(generator->m_CachedVerts) << "after Invalidate";
}

TEST_F(TextBindingsTest, AStaticFontDropsSizeStyleAndBestFitWithAWarningButKeepsTheSettingsAsGiven)
{
    TextGenerator* generator = TextGenerator::New();
    TextLayoutSettings settings = Settings();
    settings.fontSize = 20;
    settings.fontStyle = MovraEngine::FontStyle::Bold;
    settings.bestFit = true;
    settings.bestFitMinSize = 5;
    settings.bestFitMaxSize = 30;
    ASSERT_TRUE(generator->Populate(Text("abc"), settings));
    // Size and style share one warning and best fit has its own, so three overrides give two
    // messages.
    ASSERT_EQ(g_Warnings.size(), 2u);
    EXPECT_EQ(g_Warnings[0], "Font size and style overrides are only supported for dynamic fonts.");
    EXPECT_EQ(g_Warnings[1], "Best fit is only supported for dynamic fonts.");
    // The overrides are dropped only for the layout; the remembered settings still hold the
    // caller's 20 and not the font's 10.
    EXPECT_EQ(generator->m_LastSettings.fontSize, 20);
    EXPECT_TRUE(generator->m_LastSettings.bestFit);
    // Laid out at the font's own size: 5 per letter.
    EXPECT_FLOAT_EQ(generator->MeasureWidth(Text("abc"), Settings()), 15.0f);
    // In a width of 12, "ab" takes 10 and fits, but adding the space and "cd" would make 23, so
    // the text breaks at the space.
    EXPECT_FLOAT_EQ(generator->MeasureHeight(Text("ab cd"), Settings(12.0f)), 24.0f) << "two wrapped lines of 12";
}

TEST_F(TextBindingsTest, AfterAPopulateWithoutFontTheCountsAndArraysAreEmptyButTheListsCopyTheRecord)
{
    TextGenerator* generator = TextGenerator::New();
    ASSERT_TRUE(generator->Populate(Text("abc"), Settings()));
    // A list separate from the generator's own, so that what is checked below comes from the
    // explicit copy and not from a cached list.
    auto* list = tressel::NewList<MovraEngine::UIVertex>();
    generator->GetVertices(list);
    ASSERT_EQ(list->size, 16);
    TextLayoutSettings fontless = Settings();
    fontless.font = nullptr;
    // Without a font the layout fails and returns false. The result is then marked invalid, but
    // its arrays are not emptied.
    EXPECT_FALSE(generator->Populate(Text("abc"), fontless));
    const TextGenerationResult& record = *TextBindings::GeneratorRecord(generator);
    EXPECT_EQ(record.vertices.size(), 16u) << "older data stays in the record";
    // The counts and the array forms look at whether the last layout succeeded, and answer as if
    // there were no text when it did not.
    EXPECT_EQ(generator->get_vertexCount(), 0);
    EXPECT_EQ(generator->get_characterCount(), 0);
    EXPECT_EQ(generator->get_lineCount(), 0);
    EXPECT_EQ(generator->VisibleCharacterCount(), 0);
    EXPECT_EQ(tressel::ArrayLength(generator->GetVerticesArray()), 0u);
    EXPECT_EQ(tressel::ArrayLength(generator->GetCharactersArray()), 0u);
    EXPECT_EQ(tressel::ArrayLength(generator->GetLinesArray()), 0u);
    // The list forms copy the arrays' current size, valid or not.
    const int32_t version = list->version;
    generator->GetVertices(list);
    EXPECT_EQ(list->size, 16);
    // Each fill raises the version by one, even when the contents are the same as before.
    EXPECT_EQ(list->version, version + 1);
    EXPECT_EQ(std::memcmp(list->items->Items(), record.vertices.data(), record.vertices.size() * 60), 0);
    auto* characters = tressel::NewList<MovraEngine::UICharInfo>();
    generator->GetCharacters(characters);
    EXPECT_EQ(characters->size, static_cast<int32_t>(record.characters.size()));
    auto* lines = tressel::NewList<MovraEngine::UILineInfo>();
    generator->GetLines(lines);
    EXPECT_EQ(lines->size, static_cast<int32_t>(record.lines.size()));
    // Rules out that the equality above holds merely because both sides are zero.
    EXPECT_GT(lines->size, 0);
}

TEST_F(TextBindingsTest, PopulateConvertsTheColourClampedAndRoundedHalfUp)
{
    // Each channel clamped to 0..1, then x 255 + 0.5 truncated.
    const struct
    {
        // The first value is 0.5 / 255, so it scales to exactly 0.5 and has to round up to 1. 0.2
        // scales to 51 and must stay there, and -0.25 and 1.5 lie outside the range on either
        // side.
        float channel;
        uint8_t stored;
    } cases[] = {{0.0019607842f, 1}, {0.5f, 128}, {-0.25f, 0}, {1.5f, 255}, {0.2f, 51}, {0.0f, 0}, {1.0f, 255}};
    TextGenerator* generator = TextGenerator::New();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        TextLayoutSettings settings = Settings();
        // The same value goes into all four channels, so that alpha is shown to be converted like
        // the colours.
        settings.color = MovraEngine::Color(c.channel, c.channel, c.channel, c.channel);
        ASSERT_TRUE(generator->Populate(Text("a"), settings));
        const TextGenerationResult& record = *TextBindings::GeneratorRecord(generator);
        ASSERT_FALSE(record.vertices.empty());
        const ColorRGBA32 color = record.vertices[0].color;
        EXPECT_EQ(color, ColorRGBA32(c.stored, c.stored, c.stored, c.stored))
            << int(color.r) << " " << int(color.g) << " " << int(color.b) << " " << int(color.a);
    }
}

TEST_F(TextBindingsTest, ListFillingReusesALongerArrayAndRefusesANullList)
{
    TextGenerator* generator = TextGenerator::New();
    ASSERT_TRUE(generator->Populate(Text("a"), Settings()));
    auto* lines = tressel::NewList<MovraEngine::UILineInfo>();
    // A backing array of three entries, longer than the single line that the text produces.
    lines->items = static_cast<tressel::ArrayOf<MovraEngine::UILineInfo>*>(
        tressel::NewArrayOfClass(tressel::ListArrayClassOf<MovraEngine::UILineInfo>(), 3));
    // A marker in the last slot, which reveals whether the fill clears or overwrites what lies
    // beyond its result.
    lines->items->Items()[2] = MovraEngine::UILineInfo{77, 88};
    auto* backing = lines->items;
    generator->GetLines(lines);
    // The same array object is still in place: a result that fits causes no new allocation, and
    // only the size and version change.
    EXPECT_EQ(lines->items, backing);
    EXPECT_EQ(lines->size, 1);
    EXPECT_EQ(lines->version, 1);
    EXPECT_EQ(lines->items->Items()[2].startCharIdx, 77) << "entries past the result stay";
    // The opposite case: a new list has no room for the result, so its array must grow to at least
    // the size reported.
    auto* grown = tressel::NewList<MovraEngine::UICharInfo>();
    generator->GetCharacters(grown);
    EXPECT_EQ(grown->size, generator->get_characterCount());
    EXPECT_GE(static_cast<int32_t>(tressel::ArrayLength(grown->items)), grown->size);

    const std::string refused = "ArgumentException: The results list cannot be null";
    EXPECT_EQ(Raised([&] { generator->GetVertices(nullptr); }), refused);
    // Disposing the generator makes both errors possible at once. A null list then shows which
    // check comes first, and a proper list gets as far as the missing record.
    generator->Dispose();
    EXPECT_EQ(Raised([&] { generator->GetLines(nullptr); }), refused) << "the list is checked before the generator";
    EXPECT_EQ(Raised([&] { generator->GetLines(lines); }), "NullReferenceException: GetRef");
}

// --- Font ------------------------------------------------------------------------------------

TEST_F(TextBindingsTest, FontCallsAnswerFromTheNativeFont)
{
    EXPECT_TRUE(managedFont->HasCharacter(u'a'));
    EXPECT_FALSE(managedFont->HasCharacter(u'A'));
    EXPECT_EQ(managedFont->get_fontSize(), 10);
    EXPECT_FALSE(managedFont->get_dynamic());
    // An empty name keeps its place in the array and comes back as an empty string, not as null
    // and not left out.
    font->GetFontNames() = {"Alpha Sans", ""};
    auto* names = managedFont->get_fontNames();
    ASSERT_EQ(tressel::ArrayLength(names), 2u);
    EXPECT_EQ(tressel::StringToUtf8(names->Items()[0]), "Alpha Sans");
    EXPECT_EQ(tressel::StringToUtf8(names->Items()[1]), "");
    // Compares the native objects behind the wrappers, so the test does not depend on which
    // wrapper instance is returned.
    EXPECT_EQ(ScriptApi::ObjectFromManaged<::Object>(reinterpret_cast<ScriptingObjectPtr>(managedFont->get_material())),
              material);
    // A static font ignores requests.
    managedFont->RequestCharactersInTexture(Text("XYZ"), 12, MovraEngine::FontStyle::Bold);
    EXPECT_FALSE(managedFont->HasCharacter(u'X'));
}

TEST_F(TextBindingsTest, GetCharacterInfoFillsTheRecordOrLeavesItUntouched)
{
    MovraEngine::CharacterInfo info;
    // Filled with a recognisable byte so that any write by the failing call shows up, including
    // one that stores zeros.
    std::memset(static_cast<void*>(&info), 0x5A, sizeof(info));
    const MovraEngine::CharacterInfo untouched = info;
    EXPECT_FALSE(managedFont->GetCharacterInfo(u'Z', info, 0, MovraEngine::FontStyle::Normal));
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof(info)), 0);
    // Uses the default size and style. The answer reports size 0, although the fixture adds its
    // glyphs with 10.
    ASSERT_TRUE(managedFont->GetCharacterInfo(u'q', info));
    EXPECT_EQ(info.index, 'q');
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.style, MovraEngine::FontStyle::Normal);
    EXPECT_TRUE(info.flipped);
    EXPECT_FLOAT_EQ(info.width, 5.0f);
    EXPECT_FLOAT_EQ(info.uv.m_XMin, 0.25f);
    EXPECT_FLOAT_EQ(info.uv.m_Width, 0.125f);
    EXPECT_FLOAT_EQ(info.vert.m_Width, 5.0f);
    // The height keeps its negative sign on the way through and is not normalised to 9.
    EXPECT_FLOAT_EQ(info.vert.m_Height, -9.0f);
}

TEST_F(TextBindingsTest, ADynamicFontIsMarkedByItsCaseConversion)
{
    font->SetConvertCase(-2);
    EXPECT_TRUE(managedFont->get_dynamic());
    font->SetConvertCase(-1);
    EXPECT_FALSE(managedFont->get_dynamic());
}

TEST_F(TextBindingsTest, ADeadFontRaisesAnEmptyNullReference)
{
    ::Font* dead = static_cast<::Font*>(ProduceObject(::Font::kClassId, 0, 40, kCreateObjectDefault));
    // The wrapper is taken while the font is alive; destroying the font afterwards leaves a
    // managed object with nothing native behind it.
    auto* handle = static_cast<MovraEngine::Font*>(GetScriptingWrapper(dead));
    DestroyObjectNoChecks(dead);
    // The text after the colon is empty here, unlike the "GetRef" that a generator without a
    // record raises.
    EXPECT_EQ(Raised([&] { handle->get_fontSize(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { handle->HasCharacter(u'a'); }), "NullReferenceException: ");
}

TEST_F(TextBindingsTest, ARebuildTellsTheEventBeforeTheObsoleteCallback)
{
    using MovraEngine::Font;
    tressel::Class* eventType = tressel::ClassOf<Font::TextureRebuiltHandler>();
    // The event is static and shared by all fonts, while the callback set next belongs to this one
    // font.
    Font::add_textureRebuilt(Handler("OnRebuilt", eventType));
    managedFont->set_textureRebuildCallback(static_cast<Font::FontTextureRebuildCallback*>(
        Handler("OnCallback", tressel::ClassOf<Font::FontTextureRebuildCallback>())));
    // The engine's own notification, through the method the scripting manager resolved.
    font->InvokeTextureRebuilt();
    // The plain "event" tag, rather than "event(null)", shows that the managed font was passed
    // along.
    EXPECT_EQ(g_Rebuilt, (std::vector<std::string>{"event", "callback"}));

    g_Rebuilt.clear();
    Font::TextureRebuiltHandler* before = Font::textureRebuilt;
    // This handler was never added. The event is compared by delegate equality below, since the
    // removal need not return the same object.
    Font::remove_textureRebuilt(Handler("OnSecondRebuilt", eventType));
    EXPECT_TRUE(tressel::DelegateEquals(Font::textureRebuilt, before)) << "removing a stranger changes nothing";
    // The parameter is a plain delegate, so a handler of the wrong type is only caught by a cast
    // at run time.
    EXPECT_EQ(Raised([&] { Font::add_textureRebuilt(Handler("OnCallback", tressel::ClassOf<Font::FontTextureRebuildCallback>())); }),
              "InvalidCastException: Cannot cast from source type 'MovraEngine.Font/FontTextureRebuildCallback' to "
              "destination type 'MovraEngine.Font/TextureRebuiltHandler'.");
    // A newly created delegate removes the one added earlier, because delegates are matched by
    // target and method and not by identity.
    Font::remove_textureRebuilt(Handler("OnRebuilt", eventType));
    Font::InvokeTextureRebuilt(managedFont);
    // The font's own callback is not part of the event and survives the removal.
    EXPECT_EQ(g_Rebuilt, (std::vector<std::string>{"callback"}));
}

// --- GUITexture, GUIText, GUILayer -------------------------------------------------------------

TEST_F(TextBindingsTest, GUITextureColourAndTextureGoThroughTheBodies)
{
    GameObject* go = NewObject("texture", "GUITexture");
    auto* native = dynamic_cast<::GUITexture*>(go->FindComponentExact(::GUITexture::kClassId));
    auto* element = static_cast<MovraEngine::GUITexture*>(GetScriptingWrapper(native));
    // A new element starts as half grey at half opacity.
    const MovraEngine::Color grey = element->get_color();
    EXPECT_EQ(grey.r, 0.5f);
    EXPECT_EQ(grey.a, 0.5f);
    element->set_color(MovraEngine::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(native->GetColor().b, 0.75f);
    ::Texture2D* texture = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    // The texture is not part of the game object, so it is listed for TearDown, where it goes
    // after the element that might still refer to it.
    made.push_back(texture);
    element->set_texture(static_cast<MovraEngine::Texture*>(GetScriptingWrapper(texture)));
    EXPECT_EQ(native->GetTexture(), texture);
    // Null is a valid argument and clears the texture.
    element->set_texture(nullptr);
    EXPECT_EQ(native->GetTexture(), nullptr);
}

TEST_F(TextBindingsTest, GUITextMaterialIsTheTextsOwnCopyOfTheFontMaterial)
{
    GameObject* go = NewObject("text", "GUIText");
    auto* native = dynamic_cast<::GUIText*>(go->FindComponentExact(::GUIText::kClassId));
    // Gives the text the fixture font, whose default material is the one that the copy is compared
    // with.
    native->SetFont(font);
    auto* element = static_cast<MovraEngine::GUIText*>(GetScriptingWrapper(native));
    MovraEngine::Material* first = element->get_material();
    ::Material* copy = ScriptApi::ObjectFromManaged<::Material>(reinterpret_cast<ScriptingObjectPtr>(first));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, material) << "a copy, not the font's shared material";
    // The copy is an object of its own that does not go with the game object, so the test has to
    // destroy it.
    made.push_back(copy);
    EXPECT_EQ(native->GetMaterial(), copy) << "stored on the text";
    // A second read returns the same wrapper, so reading the property repeatedly does not pile up
    // copies.
    EXPECT_EQ(element->get_material(), first) << "the copy is kept";
}

TEST_F(TextBindingsTest, GUILayerHitTestAnswersTheTopmostElementOrNull)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1024, 768));
    GameObject* cameraObject = NewObject("camera", "Camera", "GUILayer");
    auto* layer = dynamic_cast<::GUILayer*>(cameraObject->FindComponentExact(::GUILayer::kClassId));
    GameObject* go = NewObject("text", "GUIText");
    // GUI positions are fractions of the window: 0.5 of 1024 x 768 puts the text at (512, 384).
    dynamic_cast<Transform*>(go->GetTransform())->SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
    auto* text = dynamic_cast<::GUIText*>(go->FindComponentExact(::GUIText::kClassId));
    text->SetText("abc");
    text->SetFont(font);
    // Lets the GUI manager take in the new text before the layer is asked about it.
    GetGUIManagerPtr()->ApplyPending();
    auto* managedLayer = static_cast<MovraEngine::GUILayer*>(GetScriptingWrapper(layer));
    // The point lies 2 to the right of the text's position and 4 below it, within the 15 x 12 that
    // "abc" covers. The z of 99 does not keep it from hitting.
    EXPECT_EQ(managedLayer->HitTest(MovraEngine::Vector3(514.0f, 380.0f, 99.0f)),
              static_cast<MovraEngine::GUIElement*>(GetScriptingWrapper(text)));
    EXPECT_EQ(managedLayer->HitTest(MovraEngine::Vector3(10.0f, 10.0f, 0.0f)), nullptr);
    // The null layer has to be noticed before the position is read, as the position pointer is
    // null too.
    EXPECT_EQ(Raised([&] {
                  InternalCallTests::Call<ScriptingObjectPtr>("MovraEngine.GUILayer::INTERNAL_CALL_HitTest",
                                                              static_cast<ScriptingObjectPtr>(nullptr),
                                                              static_cast<const Vector3f*>(nullptr));
              }),
              "NullReferenceException: ");
}

TEST(TextBindings, EveryCallHasABodyAndTheRecordSitsInTheFirstField)
{
    // The full names by which the managed side finds its native bodies. A misspelt or unregistered
    // one fails here by name, even when no other test calls it.
    const char* names[] = {
        "MovraEngine.TextGenerator::Init", "MovraEngine.TextGenerator::Dispose_cpp",
        "MovraEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
        "MovraEngine.TextGenerator::INTERNAL_get_rectExtents", "MovraEngine.TextGenerator::get_vertexCount",
        "MovraEngine.TextGenerator::get_characterCount", "MovraEngine.TextGenerator::get_lineCount",
        "MovraEngine.TextGenerator::get_fontSizeUsedForBestFit", "MovraEngine.TextGenerator::GetVerticesInternal",
        "MovraEngine.TextGenerator::GetCharactersInternal", "MovraEngine.TextGenerator::GetLinesInternal",
        "MovraEngine.TextGenerator::GetVerticesArray", "MovraEngine.TextGenerator::GetCharactersArray",
        "MovraEngine.TextGenerator::GetLinesArray", "MovraEngine.Font::get_material", "MovraEngine.Font::HasCharacter",
        "MovraEngine.Font::get_fontNames", "MovraEngine.Font::RequestCharactersInTexture",
        "MovraEngine.Font::GetCharacterInfo", "MovraEngine.Font::get_dynamic", "MovraEngine.Font::get_fontSize",
        "MovraEngine.GUITexture::INTERNAL_get_color", "MovraEngine.GUITexture::INTERNAL_set_color",
        "MovraEngine.GUITexture::set_texture", "MovraEngine.GUIText::get_material",
        "MovraEngine.GUILayer::INTERNAL_CALL_HitTest",
    };
    for (const char* name : names)
        EXPECT_TRUE(InternalCallHasBody(name)) << name;
    TextGenerator* generator = TextGenerator::New();
    // The record pointer must directly follow the object header, because native code reaches it at
    // that offset. A field declared ahead of m_Ptr would shift it.
    EXPECT_EQ(reinterpret_cast<char*>(&generator->m_Ptr) - reinterpret_cast<char*>(generator),
              static_cast<ptrdiff_t>(tressel::kObjectHeaderSize));
    // Frees the record now instead of leaving it to a later collection.
    generator->Dispose();
}
} // namespace
