// Widgets that draw engine sprites: trimmed margins and odd sizes in the drawing rectangle,
// flips, texture coordinates from the sprite's texture rectangle, the deferred sprite
// switch and the flip-book that drives it; the tight variant's quads read from data written
// with Python's struct (damaged data refused whole) and tinted per group; the atlas flip-book
// stepping through sprites by prefix with given frame times. Pixels come from Mesa.
#include <gc/gc_allocator.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/sprites/UI2DSprite.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/sprites/UISpriteAnimation.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UI2DSprite;
using XUI::UI2DSpriteTight;
using XUI::UISpriteBase;

// The fixture keeps a record of what its helpers create: textures as script objects, engine
// sprites and text assets by instance id, and the panel and widgets as rectangles that Frame
// updates. Objects made without the helpers, such as the materials, have to be destroyed by the
// test itself.
class EngineSpriteTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::UIDrawCall::ReleaseAll();
        const char* shader = XUI::kUIDefaultShader;
        if (!MovraEngine::Object::op_Implicit(MovraEngine::Shader::Find(tressel::NewString(shader))))
            WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        m_Panel = WidgetTests::MakeObject("EnginePanel")->AddComponent<XUI::UIPanel>();
        m_Panel->Start();
        // The panel goes in first, so Frame updates it before the widgets that hang under it.
        m_Rects.push_back(m_Panel);
    }
    void TearDown() override
    {
        for (MovraEngine::Object* texture : m_Textures)
            MovraEngine::Object::DestroyImmediate(texture);
        // The ids are looked up again instead of keeping pointers, so an object that is already
        // gone is simply skipped.
        for (int32_t id : m_Native)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectNoChecks(object);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        // The static frame number outlives the test, so it is put back to a value that no real
        // frame has.
        XUI::UIPanel::mUpdateFrame = -1;
    }
    // Textures made here are destroyed in TearDown. Without a texel function the picture is plain
    // white, which the tinted picture test relies on when it counts white pixels.
    MovraEngine::Texture2D* Texture(int w, int h, Color (*texel)(int x, int y) = nullptr)
    {
        MovraEngine::Texture2D* texture = WidgetTests::MakeTexture(w, h, texel);
        m_Textures.push_back(texture);
        return texture;
    }
    // An engine sprite of the texture: its full rectangle, the part stored in the texture
    // and that part's offset inside the rectangle.
    MovraEngine::Sprite* EngineSprite(MovraEngine::Texture2D* texture, Rectf rect, Rectf stored, float ox, float oy)
    {
        // Two classes share the name Sprite. The one in the global namespace is the engine's own
        // object, which holds the data, and the one in MovraEngine is the script wrapper that
        // widgets take.
        auto* sprite = dynamic_cast<::Sprite*>(ProduceObject(::Sprite::kClassId, 0, 40, kCreateObjectDefault));
        m_Native.push_back(sprite->GetInstanceID());
        sprite->SetRect(rect);
        // The sprite refers to its texture by instance id, so the texture has to stay alive
        // separately. The fixture does that by keeping it in m_Textures until TearDown.
        sprite->GetRenderData().texture = PPtr<::Texture2D>(texture->GetInstanceID());
        sprite->GetRenderData().textureRect = stored;
        // The offset is the trimmed margin on the left and at the bottom. The other two follow
        // from the sizes: a rectangle 16 wide with 12 stored at offset 4 leaves 16 - 4 - 12 = 0 on
        // the right.
        sprite->GetRenderData().textureRectOffset = SpriteVector2{ox, oy};
        return static_cast<MovraEngine::Sprite*>(GetScriptingWrapper(sprite));
    }
    MovraEngine::TextAsset* Bytes(const std::string& name, const std::string& bytes)
    {
        auto* asset = dynamic_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassId, 0, 40, kCreateObjectDefault));
        m_Native.push_back(asset->GetInstanceID());
        asset->SetName(name.c_str());
        // The whole std::string is handed over, not a C string, because the fixture data contains
        // zero bytes that would end it early.
        asset->SetScript(bytes);
        return static_cast<MovraEngine::TextAsset*>(GetScriptingWrapper(asset));
    }
    // Works for the plain and the tight widget alike. Start is called by hand, and the widget is
    // added to m_Rects so that a later Frame also updates it.
    template <class T>
    T* Widget(const char* name, MovraEngine::Sprite* sprite, int w, int h)
    {
        T* widget = WidgetTests::MakeObject(name, m_Panel->get_gameObject())->AddComponent<T>();
        widget->SetDimensions(w, h);
        widget->set_sprite2D(sprite);
        widget->Start();
        m_Rects.push_back(widget);
        return widget;
    }
    // The three lists run in parallel, one element for each vertex, so an index names the same
    // vertex in all of them.
    struct Quads
    {
        std::vector<Vector3> xy;
        std::vector<Vector2> uv;
        std::vector<Color32> colour;
    };
    static Quads Fill(XUI::UIWidget* widget)
    {
        auto* v = XUI::GrowList<Vector3>::New();
        auto* u = XUI::GrowList<Vector2>::New();
        auto* c = XUI::GrowList<Color32>::New();
        widget->OnFill(v, u, c);
        Quads q;
        // The position list's count bounds the loop for all three lists, so the fill must add a
        // coordinate and a colour with each vertex.
        for (int32_t i = 0; i < v->count; ++i)
        {
            q.xy.push_back(v->items->Items()[i]);
            q.uv.push_back(u->items->Items()[i]);
            q.colour.push_back(c->items->Items()[i]);
        }
        return q;
    }
    // Plays one frame by hand in a fixed order: time first, then the rectangles, and the panel's
    // late update last, when all widgets have settled.
    void Frame()
    {
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        // The list keeps rectangles even after a test has destroyed or disabled them, so both
        // conditions are checked before each update.
        for (XUI::UIAnchoredRect* rect : m_Rects)
            if (XUI::RectAlive(rect) && rect->get_enabled())
                rect->Update();
        m_Panel->LateUpdate();
    }
    XUI::UIPanel* m_Panel = nullptr;
    // The collector does not look into memory from the ordinary vector allocator. With the
    // traceable one it sees these pointers, so the objects cannot be collected while they are
    // listed. Plain ids need no such care.
    std::vector<XUI::UIAnchoredRect*, traceable_allocator<XUI::UIAnchoredRect*>> m_Rects;
    std::vector<MovraEngine::Object*, traceable_allocator<MovraEngine::Object*>> m_Textures;
    std::vector<int32_t> m_Native;
};

TEST_F(EngineSpriteTest, TrimmedMarginsFlipsAndOddSizesShapeTheDrawingRectangle)
{
    MovraEngine::Texture2D* texture = Texture(64, 32);
    // The margins come from the rectangle, the stored part and its offset. In the case trimmed at
    // the bottom and top the bottom margin is 2 and the top one 16 - 2 - 10 = 4. Double size makes
    // them 4 and 8, and the vertical flip swaps them, which gives -16 + 8 = -8 and 16 - 4 = 12.
    struct Case
    {
        const char* what;
        // An odd side counts as one texel longer, the extra one lying on the right or at the top.
        // For 33 drawn 66 wide a texel is 2 units, so the right edge is 33 - 2 = 31, and in the
        // same way the top edge is 17 - 2 = 15.
        Rectf rect;
        Rectf stored;
        float ox, oy;
        // The type decides what happens to a margin. A left margin of 4 on a 16-texel sprite drawn
        // 32 wide stays 4 when sliced, so the left edge is -16 + 4 = -12. When tiled it is dropped
        // and the edge is -16.
        int type, flip, w, h;
        Vector4 want; // x0, y0, x1, y1 with the pivot at the centre
    };
    const Case cases[] = {
        {"odd 33 x 17 at double size", Rectf(0, 0, 33, 17), Rectf(0, 0, 33, 17), 0, 0, UISpriteBase::Simple,
         UISpriteBase::Nothing, 66, 34, Vector4(-33, -17, 31, 15)},
        {"4 trimmed on the left", Rectf(0, 0, 16, 16), Rectf(4, 0, 12, 16), 4, 0, UISpriteBase::Simple,
         UISpriteBase::Nothing, 16, 16, Vector4(-4, -8, 8, 8)},
        {"4 trimmed on the left, flipped", Rectf(0, 0, 16, 16), Rectf(4, 0, 12, 16), 4, 0, UISpriteBase::Simple,
         UISpriteBase::Horizontally, 16, 16, Vector4(-8, -8, 4, 8)},
        {"trimmed at the bottom and top, both flips at double size", Rectf(0, 0, 16, 16), Rectf(0, 2, 16, 10), 0, 2,
         UISpriteBase::Simple, UISpriteBase::Both, 32, 32, Vector4(-16, -8, 16, 12)},
        {"sliced keeps the margins unscaled", Rectf(0, 0, 16, 16), Rectf(4, 0, 12, 16), 4, 0,
         UISpriteBase::Sliced, UISpriteBase::Nothing, 32, 32, Vector4(-12, -16, 16, 16)},
        {"tiled ignores the margins", Rectf(0, 0, 16, 16), Rectf(4, 0, 12, 16), 4, 0, UISpriteBase::Tiled,
         UISpriteBase::Nothing, 32, 32, Vector4(-16, -16, 16, 16)},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // The running index only gives each widget its own object name. The text in the case is
        // what appears in failure messages.
        UI2DSprite* widget = Widget<UI2DSprite>(("Trim" + std::to_string(index++)).c_str(),
                                                EngineSprite(texture, c.rect, c.stored, c.ox, c.oy), c.w, c.h);
        widget->set_type(c.type);
        widget->set_flip(c.flip);
        const Vector4 d = widget->get_drawingDimensions();
        EXPECT_FLOAT_EQ(d.x, c.want.x) << c.what;
        EXPECT_FLOAT_EQ(d.y, c.want.y) << c.what;
        EXPECT_FLOAT_EQ(d.z, c.want.z) << c.what;
        EXPECT_FLOAT_EQ(d.w, c.want.w) << c.what;
    }
    // Pixel-perfect: the untrimmed rectangle, odd sides raised to even.
    UI2DSprite* odd = Widget<UI2DSprite>("Odd", EngineSprite(texture, Rectf(0, 0, 33, 17), Rectf(0, 0, 33, 17), 0, 0),
                                         8, 8);
    odd->MakePixelPerfect();
    EXPECT_EQ(odd->get_width(), 34);
    EXPECT_EQ(odd->get_height(), 18);
}

TEST_F(EngineSpriteTest, TextureCoordinatesComeFromTheStoredPartAndTheBorder)
{
    MovraEngine::Texture2D* texture = Texture(64, 32);
    UI2DSprite* widget =
        Widget<UI2DSprite>("Coords", EngineSprite(texture, Rectf(8, 4, 16, 8), Rectf(8, 4, 16, 8), 0, 0), 16, 8);
    EXPECT_EQ(widget->get_mainTexture(), texture);
    Quads q = Fill(widget);
    ASSERT_EQ(q.uv.size(), 4u);
    // Engine sprites count y from the bottom, as texture coordinates do, so 4 becomes 4/32 without
    // being turned over. Atlas entries count from the top and need that step.
    EXPECT_FLOAT_EQ(q.uv[0].x, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(q.uv[0].y, 4.0f / 32.0f);
    // The far corner is the start plus the size: (8 + 16) / 64 across and (4 + 8) / 32 up.
    EXPECT_FLOAT_EQ(q.uv[2].x, 24.0f / 64.0f);
    EXPECT_FLOAT_EQ(q.uv[2].y, 12.0f / 32.0f);
    // Sliced by a 2-texel border: nine quads, the centre's texture rectangle inside the border.
    widget->set_type(UISpriteBase::Sliced);
    widget->set_border(Vector4(2, 2, 2, 2));
    // The widget is made larger than its borders so that all nine parts have an area to cover.
    widget->SetDimensions(40, 20);
    q = Fill(widget);
    EXPECT_EQ(q.xy.size(), 36u);
    // The inner rectangle lies one border inside the stored part: 8 + 2 = 10 on the left and 4 + 8
    // - 2 = 10 at the top.
    EXPECT_FLOAT_EQ(widget->get_innerUV().get_xMin(), 10.0f / 64.0f);
    EXPECT_FLOAT_EQ(widget->get_innerUV().get_yMax(), 10.0f / 32.0f);
    // No sprite: the material's texture is the main texture, and nothing is drawn without
    // a sprite's rectangle.
    widget->set_sprite2D(nullptr);
    EXPECT_EQ(widget->get_mainTexture(), nullptr);
    EXPECT_TRUE(Fill(widget).xy.empty());
}

TEST_F(EngineSpriteTest, MaterialShaderAndPremultipliedAnswers)
{
    MovraEngine::Texture2D* texture = Texture(8, 8);
    UI2DSprite* widget = Widget<UI2DSprite>("Shaded", EngineSprite(texture, Rectf(0, 0, 8, 8), Rectf(0, 0, 8, 8), 0, 0),
                                            8, 8);
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(widget->get_shader())) << "the default shader";
    EXPECT_FALSE(widget->get_premultipliedAlpha());
    MovraEngine::Shader* premultiplied =
        WidgetTests::AddShader(WidgetTests::NamedShaderText("XUI/Premultiplied Colored Test"));
    // The flag is cleared first, so that finding it set afterwards can be put down to the shader
    // switch alone.
    widget->changed = false;
    widget->set_shader(premultiplied);
    EXPECT_TRUE(widget->changed);
    EXPECT_TRUE(widget->get_premultipliedAlpha());
    // With a material, its shader draws: a stored shader marks nothing changed.
    MovraEngine::Material* material = MovraEngine::Material::New(widget->get_shader());
    widget->set_material(material);
    widget->changed = false;
    widget->set_shader(nullptr);
    EXPECT_FALSE(widget->changed);
    EXPECT_EQ(widget->get_shader(), premultiplied);
    // The fixture does not track materials, so the test removes this one itself.
    MovraEngine::Object::DestroyImmediate(material);
}

TEST_F(EngineSpriteTest, FlipBooksSwitchTheWidgetAtItsNextHook)
{
    MovraEngine::Texture2D* texture = Texture(32, 8);
    MovraEngine::Sprite* frames[3];
    for (int i = 0; i < 3; ++i)
        frames[i] = EngineSprite(texture, Rectf(float(i * 8), 0, 8, 8), Rectf(float(i * 8), 0, 8, 8), 0, 0);
    UI2DSprite* widget = Widget<UI2DSprite>("Book", frames[0], 8, 8);
    auto* book = widget->get_gameObject()->AddComponent<XUI::UI2DSpriteAnimation>();
    EXPECT_EQ(book->framerate, 20);
    EXPECT_TRUE(book->ignoreTimeScale);
    // The sign of the rate gives the direction, so -10 plays ten frames a second backwards.
    book->framerate = -10;
    book->frames = tressel::NewArrayOf<MovraEngine::Sprite*>(tressel::ClassOf<MovraEngine::Sprite>(), 3);
    for (int i = 0; i < 3; ++i)
        book->frames->Items()[i] = frames[i];
    // Start follows the filling of the frames, and it is where the book finds the widget on its
    // own object.
    book->Start();
    EXPECT_EQ(book->mWidget, widget);
    // Not yet time: nothing moves.
    book->mUpdate = 1e9f;
    book->Update();
    EXPECT_EQ(book->mIndex, 0);
    // Backwards from the first frame to the last; the widget switches at its next hook.
    const int expected[] = {2, 1, 0, 2};
    // Index 0 minus one wraps round to 2, the last of the three frames. The fourth step repeats
    // that wrap after a full round.
    for (int want : expected)
    {
        book->mUpdate = -1e9f;
        book->Update();
        EXPECT_EQ(book->mIndex, want);
        // The book only leaves a request in nextSprite. The widget carries it out in its own hook
        // and clears the field, so a sprite read between the two calls is still the old one.
        EXPECT_EQ(widget->nextSprite, frames[want]);
        // A step must also set a new due time, otherwise each following Update would step again.
        EXPECT_NE(book->mUpdate, -1e9f);
        UI2DSprite::OnUpdate(widget); // the widget's per-frame hook
        EXPECT_EQ(widget->get_sprite2D(), frames[want]);
        EXPECT_EQ(widget->nextSprite, nullptr);
    }
    // A direct assignment drops a pending switch.
    widget->nextSprite = frames[1];
    widget->set_sprite2D(frames[0]);
    EXPECT_EQ(widget->nextSprite, nullptr);
    // A rate of 0 stands still.
    book->framerate = 0;
    book->mUpdate = -1e9f;
    book->Update();
    // The last step of the loop above left the index at 2, so 2 means that a rate of 0 did not
    // move it, although the due time had passed.
    EXPECT_EQ(book->mIndex, 2);

    // On an object with a sprite renderer, the renderer's sprite switches at once.
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("RendererBook");
    auto* renderer = holder->AddComponent<MovraEngine::SpriteRenderer>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(renderer));
    auto* rendererBook = holder->AddComponent<XUI::UI2DSpriteAnimation>();
    // Both books share one array of frames. Each has its own index, so this one starts at 0
    // whatever the other has played.
    rendererBook->frames = book->frames;
    rendererBook->Start();
    ASSERT_EQ(rendererBook->mRenderer, renderer);
    rendererBook->mUpdate = -1e9f;
    rendererBook->Update();
    EXPECT_EQ(rendererBook->mIndex, 1);
    // The new book keeps its default rate, which is positive, so it goes from 0 to 1. No hook is
    // called here, because the renderer gets its sprite directly.
    EXPECT_EQ(renderer->get_sprite(), frames[1]);
}

// The colour changes at x 10, off the middle of the visible texels 4 to 15. Red covers 6 of them
// and green 6, so a mirrored picture differs from a plain one in colour as well as in its empty
// side.
Color TwoColourTexel(int x, int) { return x < 10 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1); }

TEST_F(EngineSpriteTest, AFlippedTrimmedSpriteDrawsMirroredOnMesa)
{
    std::string error;
    // Without a working renderer the test stops here and shows the reason that StartDrawing put
    // into the string.
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    // The sprite's 16 x 16 rectangle keeps texels 4..15 (red below 10, green from 10): drawn at
    // double size the opaque part is 24 units wide, inset 8 on the left, on the right flipped.
    MovraEngine::Texture2D* texture = Texture(16, 16, &TwoColourTexel);
    MovraEngine::Sprite* sprite = EngineSprite(texture, Rectf(0, 0, 16, 16), Rectf(4, 0, 12, 16), 4, 0);
    UI2DSprite* plain = Widget<UI2DSprite>("Plain", sprite, 32, 32);
    // The two widgets are 32 high and moved 16 up and 16 down, so they touch but do not overlap.
    plain->get_transform()->set_localPosition(Vector3(0, 16, 0));
    UI2DSprite* flipped = Widget<UI2DSprite>("Flipped", sprite, 32, 32);
    flipped->get_transform()->set_localPosition(Vector3(0, -16, 0));
    flipped->set_flip(UISpriteBase::Horizontally);
    Frame();
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    // For the plain widget the frame is empty from x 16 to 24, red to 36 and green to 48. Flipped,
    // it is green from 16 to 28, red to 40 and empty to 48. The probes sit at least 2 pixels away
    // from these edges.
    struct Probe
    {
        int x, y;
        int r, g; // expected channels (0 or 255)
    };
    // Frame x 16..48 is the widget; y 16 and 48 are the rows of the plain and flipped one.
    const Probe probes[] = {{20, 16, 0, 0},   {26, 16, 255, 0}, {34, 16, 255, 0}, {38, 16, 0, 255},
                            {46, 16, 0, 255}, {50, 16, 0, 0},   {14, 48, 0, 0},   {18, 48, 0, 255},
                            {26, 48, 0, 255}, {30, 48, 255, 0}, {38, 48, 255, 0}, {42, 48, 0, 0}};
    for (const Probe& p : probes)
    {
        const std::vector<int> px = WidgetTests::PixelAt(frame, p.x, p.y);
        // Rendered values may differ slightly from 0 and 255, so a distance of 8 is accepted.
        EXPECT_NEAR(px[0], p.r, 8) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 8) << p.x << "," << p.y;
    }
}

// Python's struct writes the fixtures, one file per body (a Python expression over head(n) and
// group(points)): the header (rectangle, group count, 12 unused bytes) and the group records,
// intact and damaged.
std::vector<std::string> TightFixtures(const std::vector<std::string>& bodies)
{
    // An unset and an empty TMPDIR are treated alike, and both lead to /tmp. The process id in the
    // name keeps test processes that run side by side from using each other's files.
    const char* base = std::getenv("TMPDIR");
    const std::string path = std::string(base && *base ? base : "/tmp") + "/movra-tight-" + std::to_string(getpid());
    // The format has fixed sizes, little-endian and without alignment gaps. A header is 4 * 4 + 4
    // + 12 = 32 bytes, and a group is 4 bytes for its point count plus 8 for each point. The
    // points of left cover the left half of the sprite, those of corner its top-right quarter.
    std::string script = "import struct,sys\n"
                         "def head(n): return struct.pack('<4fi12x', 0, 0, 16, 16, n)\n"
                         "def group(pts): return struct.pack('<i', len(pts)) + b''.join(struct.pack('<2f', *p) "
                         "for p in pts)\n"
                         "left = [(0, 0), (0, 1), (0.5, 1), (0.5, 0)]\n"
                         "corner = [(0.5, 0.5), (0.5, 1), (1, 1), (1, 0.5)]\n";
    for (size_t i = 0; i < bodies.size(); ++i)
        script += "open(sys.argv[1] + '" + std::to_string(i) + "', 'wb').write(" + bodies[i] + ")\n";
    {
        // The inner block closes the file before Python starts, so the whole script is on disk
        // when it is read.
        std::ofstream file(path + ".py");
        file << script;
    }
    // The result has one string for each body even when Python is missing or a body fails. All
    // strings are then empty, so a caller that needs a valid fixture has to check its size.
    std::vector<std::string> out(bodies.size());
    const bool written = std::system(("python3 " + path + ".py " + path + ".bytes").c_str()) == 0;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const std::string file = path + ".bytes" + std::to_string(i);
        if (written)
        {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream read;
            read << in.rdbuf();
            out[i] = read.str();
        }
        // The files are removed whether or not the script succeeded, since a failed run may have
        // written some of them.
        std::remove(file.c_str());
    }
    std::remove((path + ".py").c_str());
    return out;
}

std::string TightFixture(const std::string& body) { return TightFixtures({body})[0]; }

TEST_F(EngineSpriteTest, TightDataIsReadWhenWholeAndRefusedWhenDamaged)
{
    MovraEngine::Texture2D* texture = Texture(16, 16);
    MovraEngine::Sprite* sprite = EngineSprite(texture, Rectf(0, 0, 16, 16), Rectf(0, 0, 16, 16), 0, 0);
    UI2DSpriteTight* tight = Widget<UI2DSpriteTight>("Tight", sprite, 32, 32);
    // Before any data: group colours are ignored and the simple quad is removed, drawing nothing.
    tight->SetGroupColor(0, Color(1, 0, 0, 1));
    EXPECT_TRUE(Fill(tight).xy.empty());
    tight->LoadTightData();
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kNoTightDataText), 1);

    const std::string whole = TightFixture("head(3) + group(left) + group([]) + group(corner)");
    // The sum follows the layout: 32 for the header, 4 + 32 for left, 4 for the empty group and 4
    // + 32 for corner, 108 bytes in all. An empty string from a failed Python run is caught here,
    // before it could pass for damaged data.
    ASSERT_EQ(whole.size(), 32u + 4 + 32 + 4 + 4 + 32) << "python3 wrote the fixture";
    tight->tightData = Bytes("whole", whole);
    tight->LoadTightData();
    ASSERT_NE(tight->tightPoints, nullptr);
    EXPECT_EQ(tight->tightPoints->length, 8u);
    ASSERT_EQ(tight->groupEnds->length, 3u);
    // groupEnds holds running totals, each the index just past its group's last point: 4, then 4 +
    // 0 = 4 for the empty group, then 4 + 4 = 8. An empty group therefore shows as two equal ends.
    EXPECT_EQ(tight->groupEnds->Items()[0], 4);
    EXPECT_EQ(tight->groupEnds->Items()[1], 4);
    EXPECT_EQ(tight->groupEnds->Items()[2], 8);
    // Valid indices are 0 to 2 here. The calls with 3 and -1 must neither write outside the array
    // nor alter one of the three groups.
    tight->SetGroupColor(1, Color(0, 0, 1, 1));
    tight->SetGroupColor(2, Color(1, 0, 0, 1));
    tight->SetGroupColor(3, Color(0, 1, 0, 1)); // outside: ignored
    tight->SetGroupColor(-1, Color(0, 0, 1, 1));
    tight->finalAlpha = 0.5f; // the drawing colour's alpha, as a frame would leave it
    const Quads q = Fill(tight);
    ASSERT_EQ(q.xy.size(), 8u);
    // Points map into the drawing rectangle (-16..16) and the texture window (0..1).
    EXPECT_FLOAT_EQ(q.xy[2].x, 0.0f);
    EXPECT_FLOAT_EQ(q.xy[2].y, 16.0f);
    EXPECT_FLOAT_EQ(q.uv[4].x, 0.5f);
    EXPECT_FLOAT_EQ(q.uv[4].y, 0.5f);
    // The first group white times the widget colour. One group step per point: the point after
    // the empty group takes its blue, the next moves on to the third group's red.
    EXPECT_EQ(q.colour[3].r, 255);
    EXPECT_EQ(q.colour[3].g, 255);
    // The group colours all have alpha 1, so the widget's 0.5 passes through: 0.5 * 255 is 127.5,
    // and either way of rounding is accepted.
    EXPECT_NEAR(q.colour[3].a, 128, 1);
    EXPECT_EQ(q.colour[4].r, 0);
    EXPECT_EQ(q.colour[4].g, 0);
    EXPECT_EQ(q.colour[4].b, 255);
    for (int i = 5; i < 8; ++i)
    {
        EXPECT_EQ(q.colour[i].r, 255) << i;
        EXPECT_EQ(q.colour[i].g, 0) << i;
        EXPECT_EQ(q.colour[i].b, 0) << i;
    }
    EXPECT_NEAR(q.colour[7].a, 128, 1);

    struct Damage
    {
        const char* what;
        const char* body;
    };
    // Each entry must be refused for its own reason. The oversized count 0x7ffffffc is positive
    // and a multiple of 4, so only a size check can stop it, and that check must not use 32 bits:
    // times 8 bytes it would wrap round to -32 and seem to fit.
    const Damage damaged[] = {
        {"short header", "head(1)[:20]"},
        {"negative group count", "head(-1)"},
        {"group count past the end", "head(100000) + group(left)"},
        {"truncated points", "(head(1) + group(left))[:-4]"},
        {"negative point count", "head(1) + struct.pack('<i', -4)"},
        {"point count not a multiple of 4", "head(1) + group(left[:3])"},
        {"oversized point count", "head(1) + struct.pack('<i', 0x7ffffffc) + group(left)[4:]"},
        {"second group missing", "head(2) + group(left)"},
    };
    std::vector<std::string> bodies;
    for (const Damage& d : damaged)
        bodies.push_back(d.body);
    // All bodies are written by one Python run, so a single failing expression would leave each
    // fixture empty.
    const std::vector<std::string> fixtures = TightFixtures(bodies);
    for (size_t i = 0; i < fixtures.size(); ++i)
    {
        const Damage& d = damaged[i];
        // The messages are counted from an empty console, so each case must log exactly once for
        // itself.
        WidgetTests::ClearConsole();
        tight->tightData = Bytes(d.what, fixtures[i]);
        tight->LoadTightData();
        // When the first damaged case is loaded, the arrays still hold the whole data from above.
        // Null here shows that a refusal also drops what was loaded before, so old points are not
        // drawn with new data.
        EXPECT_EQ(tight->tightPoints, nullptr) << d.what;
        EXPECT_EQ(tight->groupColors, nullptr) << d.what;
        EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kBadTightDataText), 1) << d.what;
        EXPECT_TRUE(Fill(tight).xy.empty()) << d.what;
    }
}

TEST_F(EngineSpriteTest, ATintedTightGroupDrawsOnMesa)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    MovraEngine::Texture2D* texture = Texture(16, 16);
    MovraEngine::Sprite* sprite = EngineSprite(texture, Rectf(0, 0, 16, 16), Rectf(0, 0, 16, 16), 0, 0);
    UI2DSpriteTight* tight = Widget<UI2DSpriteTight>("TightPicture", sprite, 32, 32);
    tight->tightData = Bytes("picture", TightFixture("head(2) + group(left) + group(corner)"));
    tight->LoadTightData();
    // Only the second group is tinted. The first keeps the white that loading gave it, and both
    // show the white texture times their colour. The colour has to follow the load, since without
    // arrays it is ignored.
    tight->SetGroupColor(1, Color(1, 0, 0, 1));
    Frame();
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    // The widget spans frame pixels 16..48: left half white, top-right quarter red, the
    // bottom-right quarter left out.
    int white = 0, red = 0, dark = 0;
    // Frame rows count from the top, so y below 32 is the upper half. Left of x 32 the expected
    // count is 16 * 32 = 512 pixels, and each quarter on the right has 16 * 16 = 256. The
    // allowance of 16 covers one row or column of a quarter at an edge.
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
        {
            const std::vector<int> p = WidgetTests::PixelAt(frame, x, y);
            if (x < 32)
                white += p[0] > 200 && p[1] > 200 ? 1 : 0;
            else if (y < 32)
                red += p[0] > 200 && p[1] < 50 ? 1 : 0;
            else
                dark += p[0] < 50 && p[1] < 50 ? 1 : 0;
        }
    EXPECT_NEAR(white, 512, 16);
    EXPECT_NEAR(red, 256, 16);
    EXPECT_NEAR(dark, 256, 16);
}

// All entries lie in the top row of the texture. The width is a parameter because the flip-book
// test uses it to see which frame the widget was last sized for.
XUI::UISpriteEntry* FlipBookEntry(const char* name, int x, int w, int h)
{
    XUI::UISpriteEntry* e = XUI::UISpriteEntry::New();
    e->name = tressel::NewString(name);
    e->SetRect(x, 0, w, h);
    return e;
}

TEST_F(EngineSpriteTest, AtlasFlipBooksStepByPrefixWithGivenFrameTimes)
{
    XUI::UIAtlas* atlas = WidgetTests::MakeObject("BookAtlas")->AddComponent<XUI::UIAtlas>();
    MovraEngine::Material* material =
        MovraEngine::Material::New(MovraEngine::Shader::Find(tressel::NewString(XUI::kUIDefaultShader)));
    material->set_mainTexture(Texture(64, 16));
    atlas->set_spriteMaterial(material);
    // Out of order in the atlas, with one that only shares part of the prefix.
    const char* names[] = {"coin-3", "gem", "coin-1", "coin-4", "coin-2", "coi"};
    // The width alternates with the index: 6 for even and 8 for odd. So "coin-1" at index 2 is 6
    // wide and "coin-4" at index 3 is 8 wide. The last cell ends at 5 * 8 + 8 = 48, inside the 64
    // of the texture.
    for (int i = 0; i < 6; ++i)
        tressel::ListAdd(atlas->mSprites, FlipBookEntry(names[i], i * 8, 6 + i % 2 * 2, 8));
    XUI::UISprite* sprite = WidgetTests::MakeObject("BookSprite", m_Panel->get_gameObject())->AddComponent<XUI::UISprite>();
    sprite->set_atlas(atlas);
    sprite->set_atlasSpriteName(tressel::NewString("coin-1"));
    auto* book = sprite->get_gameObject()->AddComponent<XUI::UISpriteAnimation>();
    EXPECT_EQ(book->get_framesPerSecond(), 30);
    book->set_namePrefix(tressel::NewString("coin-"));
    ASSERT_EQ(book->get_frames(), 4);
    // The names come out sorted although the atlas holds them as 3, 1, 4, 2. "gem" and "coi" do
    // not start with the whole prefix and are left out.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tressel::StringToUtf8(tressel::ListAt(book->mSpriteNames, i)), "coin-" + std::to_string(i + 1));
    // Ten frames a second make one frame last 0.1 seconds, which the step times below build on.
    book->set_framesPerSecond(10);
    book->set_loop(false);
    struct Step
    {
        float delta;
        const char* shown;
        bool playing;
    };
    // One frame per update at most; the remainder carries over; without looping the book
    // stops after the last frame, still showing it.
    const Step steps[] = {{0.05f, "coin-1", true}, {0.06f, "coin-2", true}, {0.35f, "coin-3", true},
                          {0.0f, "coin-4", true},  {0.0f, "coin-4", false}, {1.0f, "coin-4", false}};
    // The stored time runs 0.05, then 0.11 for a step that leaves 0.01, then 0.36 for a step that
    // leaves 0.26. The two updates of 0 seconds live on that rest: the first shows "coin-4" and
    // leaves 0.16, the second finds no further frame and stops. A stopped book ignores the last
    // full second.
    for (const Step& s : steps)
    {
        book->Advance(s.delta);
        EXPECT_EQ(tressel::StringToUtf8(sprite->get_atlasSpriteName()), s.shown) << s.delta;
        EXPECT_EQ(book->get_isPlaying(), s.playing) << s.delta;
    }
    // Snapping made the sprite pixel-perfect: coin-4 is 8 wide (index 3 of the atlas).
    EXPECT_EQ(sprite->get_width(), 8);
    // Restart sets a stopped book going again from its first frame, and the sprite takes that
    // frame's name and width at once.
    book->Restart();
    EXPECT_TRUE(book->get_isPlaying());
    EXPECT_EQ(tressel::StringToUtf8(sprite->get_atlasSpriteName()), "coin-1");
    EXPECT_EQ(sprite->get_width(), 6);
    // An empty prefix takes every sprite; a single frame does not advance.
    book->set_namePrefix(tressel::NewString(""));
    EXPECT_EQ(book->get_frames(), 6);
    book->set_namePrefix(tressel::NewString("gem"));
    EXPECT_EQ(book->get_frames(), 1);
    // One second would be enough for ten frames at this rate, yet with a single frame the index
    // has nowhere to go and stays 0.
    book->Advance(1.0f);
    EXPECT_EQ(book->mIndex, 0);
    MovraEngine::Object::DestroyImmediate(material);
}
// The game's scripts reach the engine-sprite widgets and the flip-book by their member names.
TEST_F(EngineSpriteTest, LuaScriptsReachEngineSpriteAndFlipBookMembers)
{
    MovraEngine::Texture2D* texture = Texture(16, 16);
    MovraEngine::Sprite* first = EngineSprite(texture, Rectf(0, 0, 8, 8), Rectf(0, 0, 8, 8), 0, 0);
    MovraEngine::Sprite* second = EngineSprite(texture, Rectf(8, 0, 8, 8), Rectf(8, 0, 8, 8), 0, 0);
    UI2DSprite* plain = Widget<UI2DSprite>("LuaPlain", first, 8, 8);
    UI2DSpriteTight* tight = Widget<UI2DSpriteTight>("LuaTight", first, 8, 8);
    tight->tightData = Bytes("lua", TightFixture("head(2) + group(left) + group(corner)"));
    XUI::UIAtlas* atlas = WidgetTests::MakeObject("LuaBookAtlas")->AddComponent<XUI::UIAtlas>();
    // "run-b" is stored first on purpose: the final check for "run-a" then shows that the book
    // went by sorted names and not by the order in the atlas.
    tressel::ListAdd(atlas->mSprites, FlipBookEntry("run-b", 0, 8, 8));
    tressel::ListAdd(atlas->mSprites, FlipBookEntry("run-a", 8, 8, 8));
    XUI::UISprite* sprite = WidgetTests::MakeObject("LuaBookSprite")->AddComponent<XUI::UISprite>();
    sprite->set_atlas(atlas);
    auto* book = sprite->get_gameObject()->AddComponent<XUI::UISpriteAnimation>();
    auto* drawn = WidgetTests::MakeObject("LuaTexture")->AddComponent<XUI::UITexture>();
    // The VM is set up before any object is pushed and reset after the script's result has been
    // read. The checks after the reset look at the C++ objects to see what the script left behind.
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, plain, "UI2DSprite");
    lua_setglobal(L, "plain");
    Game::LuaMarshal::PushManaged(L, tight, "UI2DSpriteTight");
    lua_setglobal(L, "tight");
    Game::LuaMarshal::PushManaged(L, second, "Sprite");
    lua_setglobal(L, "second");
    Game::LuaMarshal::PushManaged(L, book, "UISpriteAnimation");
    lua_setglobal(L, "book");
    Game::LuaMarshal::PushManaged(L, drawn, "UITexture");
    lua_setglobal(L, "drawn");
    // Within the script LoadTightData must come before SetGroupColor, because a colour set without
    // loaded groups is ignored. The uvRect is passed as a plain table and read back field by
    // field. Failed checks are collected and returned as one string.
    const char* chunk = R"(
        local failures = {}
        local function check(ok, what) if not ok then failures[#failures + 1] = what end end
        plain:set_sprite2D(second)
        check(plain:get_sprite2D() ~= nil, "sprite2D")
        plain:set_flip(1)
        check(plain:get_flip() == 1, "base member")
        tight:LoadTightData()
        tight:SetGroupColor(1, Color.New(1, 0, 0, 1))
        book:set_namePrefix("run-")
        check(book:get_frames() == 2 and book:get_namePrefix() == "run-", "frames by prefix")
        book:set_framesPerSecond(12)
        check(book:get_framesPerSecond() == 12, "rate")
        book:set_loop(false)
        check(not book:get_loop(), "loop")
        book:Restart()
        check(book:get_isPlaying(), "playing")
        drawn:set_uvRect({x = 0.5, y = 0, width = 0.5, height = 1})
        local part = drawn:get_uvRect()
        check(part.x == 0.5 and part.y == 0 and part.width == 0.5 and part.height == 1, "uvRect")
        return table.concat(failures, ", ")
    )";
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_settop(L, 0);
    Game::LuaVmHolder::Reset();
    EXPECT_EQ(plain->get_sprite2D(), second);
    ASSERT_NE(tight->groupColors, nullptr);
    // Loading makes each group white, with green at 1. A green of 0 in group 1 can only come from
    // the red that the script set.
    EXPECT_FLOAT_EQ(tight->groupColors->Items()[1].g, 0.0f);
    EXPECT_EQ(tressel::StringToUtf8(sprite->get_atlasSpriteName()), "run-a");
    EXPECT_FLOAT_EQ(drawn->get_uvRect().get_xMin(), 0.5f);
}
// A script may leave the tight arrays disagreeing; the fill then logs and draws nothing
// instead of reading a group colour that is not there.
TEST_F(EngineSpriteTest, TightArraysSetByAScriptThatDisagreeDrawNothing)
{
    MovraEngine::Texture2D* texture = Texture(16, 16);
    MovraEngine::Sprite* sprite = EngineSprite(texture, Rectf(0, 0, 16, 16), Rectf(0, 0, 16, 16), 0, 0);
    UI2DSpriteTight* tight = Widget<UI2DSpriteTight>("LuaDisagree", sprite, 32, 32);
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    Game::LuaMarshal::PushManaged(L, tight, "UI2DSpriteTight");
    lua_setglobal(L, "tight");
    // A group needs a colour of its own, so too few colours stop the whole fill with one message.
    // Ends that lie past the points do no harm: only the points are walked, and the four of them
    // fall into the first group.
    struct Case
    {
        const char* what;
        const char* chunk;
        size_t points; // drawn vertices
        int logged;
    };
    // Each case sets the same four points again, one full quad, and then its own ends and colours.
    // No tight data is loaded, so the arrays hold only what the script assigns.
    const char* const points = "tight:set_tightPoints({{x = 0, y = 0}, {x = 0, y = 1}, {x = 1, y = 1}, {x = 1, y = 0}}) ";
    const Case cases[] = {
        {"no colours", "tight:set_groupEnds({4}) tight:set_groupColors({})", 0, 1},
        {"fewer colours than groups", "tight:set_groupEnds({0, 2, 4}) tight:set_groupColors({Color.New(1, 0, 0, 1)})", 0, 1},
        {"ends past the points", "tight:set_groupEnds({4, 40}) tight:set_groupColors({Color.New(1, 1, 1, 1), "
                                 "Color.New(1, 0, 0, 1)})", 4, 0},
        {"as many colours as groups", "tight:set_groupEnds({4}) tight:set_groupColors({Color.New(1, 1, 1, 1)})", 4, 0},
    };
    for (const Case& c : cases)
    {
        WidgetTests::ClearConsole();
        // luaL_dostring compiles and runs the text at once and gives 0 on success. The stack is
        // cleared afterwards, so nothing piles up from one case to the next.
        ASSERT_EQ(luaL_dostring(L, (std::string(points) + c.chunk).c_str()), 0) << c.what << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
        EXPECT_EQ(Fill(tight).xy.size(), c.points) << c.what;
        EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kTightColoursShortText), c.logged) << c.what;
    }
    Game::LuaVmHolder::Reset();
}
} // namespace
