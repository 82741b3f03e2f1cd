/*
 * Turns the callbacks of toggles and popups into lines of text in one shared log, and builds the
 * atlas and font that the choice tests draw with. A handler binds a method of a managed recorder
 * object, looked up by name; when a widget calls it, the method reads the widget's static current
 * and adds a line. Messages sent to a receiver component end in the same log. The textures behind
 * atlases and fonts are listed apart from the game objects, so ReleaseTextures has to run once the
 * objects are gone.
 */
#include "tests/game/ui-widgets/choice/ChoiceTestSupport.h"

#include <gc/gc_allocator.h>

#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/text/UIFont.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace ChoiceTests
{
namespace
{
std::string ChoiceName(MovraEngine::MovraBehaviour* component)
{
    return tressel::StringToUtf8(component->get_gameObject()->get_name());
}

// Takes the reporting widget from the static current instead of a parameter, so it adds a line
// only while a widget is set there. A toggle named "Music" that is on gives "Music=1".
struct ChoiceRecorder : tressel::Object
{
    // Used by Switch alone; the handlers made without a second widget leave it null.
    MovraEngine::MovraBehaviour* other;

    void Toggle()
    {
        if (XUI::UIToggle* t = XUI::UIToggle::current)
            Log().push_back(ChoiceName(t) + "=" + (t->get_value() ? "1" : "0"));
    }
    void ToggleEx()
    {
        if (XUI::UIToggleEx* t = XUI::UIToggleEx::current)
            Log().push_back(ChoiceName(t) + "=" + (t->get_value() ? "1" : "0"));
    }
    void Popup()
    {
        if (XUI::UIPopupList* p = XUI::UIPopupList::current)
            Log().push_back("popup=" + tressel::StringToUtf8(p->get_value()));
    }
    // Changes the popup from inside the popup's own report, which makes the setter run again while
    // the first report is still under way.
    void Reset()
    {
        if (XUI::UIPopupList* p = XUI::UIPopupList::current)
            p->set_value(tressel::NewString("again"));
    }
    // The cast is unchecked, so the component passed to ToggleSwitcher must be a UIToggle.
    void Switch() { static_cast<XUI::UIToggle*>(other)->set_value(true); }
};

tressel::ClassDef<ChoiceRecorder> s_ChoiceRecorder("Game.dll", "ChoiceTests", "ChoiceRecorder",
                                                   [](tressel::ClassBuilder<ChoiceRecorder>& c)
                                                   {
                                                       c.Field("other", &ChoiceRecorder::other);
                                                       // RecorderHandler finds the methods by these names,
                                                       // so a string here and the one passed there have to
                                                       // change together.
                                                       c.Method<&ChoiceRecorder::Toggle>("Toggle");
                                                       c.Method<&ChoiceRecorder::ToggleEx>("ToggleEx");
                                                       c.Method<&ChoiceRecorder::Popup>("Popup");
                                                       c.Method<&ChoiceRecorder::Reset>("Reset");
                                                       c.Method<&ChoiceRecorder::Switch>("Switch");
                                                   });

tressel::ClassDef<ChoiceReceiver, MovraEngine::MovraBehaviour> s_ChoiceReceiver(
    "Game.dll", "ChoiceTests", "ChoiceReceiver", [](tressel::ClassBuilder<ChoiceReceiver>& c)
    {
        c.Method<&ChoiceReceiver::OnSelectionChange>("OnSelectionChange");
        c.Method<&ChoiceReceiver::OnActivate>("OnActivate");
    });

// The list is built on first use, and its allocator lets the garbage collector see the textures,
// so they stay alive until they are released.
std::vector<MovraEngine::Texture2D*, traceable_allocator<MovraEngine::Texture2D*>>& Textures()
{
    static std::vector<MovraEngine::Texture2D*, traceable_allocator<MovraEngine::Texture2D*>> textures;
    return textures;
}

// Each call makes a new white texture of 64 x 64 and leaves it to the list, which is what
// ReleaseTextures destroys.
MovraEngine::Texture2D* ChoiceTexture()
{
    Textures().push_back(WidgetTests::MakeTexture(64, 64));
    return Textures().back();
}

// Makes a new recorder for each handler, so two handlers never share the widget stored in it.
XUI::EventDelegate::Handler* RecorderHandler(const char* method, MovraEngine::MovraBehaviour* other = nullptr)
{
    auto* recorder = static_cast<ChoiceRecorder*>(tressel::NewObject(tressel::ClassOf<ChoiceRecorder>()));
    recorder->other = other;
    return XUI::EventDelegate::MakeHandler(recorder,
                                           tressel::FindMethod(tressel::ClassOf<ChoiceRecorder>(), method, 0).method);
}
} // namespace

tressel::String* Text(const char* text) { return tressel::NewString(text); }
// Null becomes the text "(null)", so a test can compare a missing string like any other.
std::string Utf8(tressel::String* text) { return text != nullptr ? tressel::StringToUtf8(text) : "(null)"; }

// One log for handlers and receivers, which keeps their calls in the order they came. It grows
// until a test clears it.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

XUI::EventDelegate::Handler* ToggleReport() { return RecorderHandler("Toggle"); }
XUI::EventDelegate::Handler* ToggleExReport() { return RecorderHandler("ToggleEx"); }
XUI::EventDelegate::Handler* PopupReport() { return RecorderHandler("Popup"); }
XUI::EventDelegate::Handler* PopupResetter() { return RecorderHandler("Reset"); }
XUI::EventDelegate::Handler* ToggleSwitcher(MovraEngine::MovraBehaviour* toggle)
{
    return RecorderHandler("Switch", toggle);
}

void ChoiceReceiver::OnSelectionChange(tressel::String* text)
{
    // The prefix "message" tells a sent message apart from a handler's line about the same change.
    Log().push_back("message OnSelectionChange " + tressel::StringToUtf8(text));
}

void ChoiceReceiver::OnActivate(bool state) { Log().push_back(std::string("message OnActivate ") + (state ? "1" : "0")); }

void ReleaseTextures()
{
    for (MovraEngine::Texture2D* texture : Textures())
        MovraEngine::Object::DestroyImmediate(texture);
    // Emptied after the loop, so a second call does not meet destroyed textures.
    Textures().clear();
}

XUI::UIAtlas* MakeAtlas()
{
    MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString("XUI-Unlit-Transparent-Colored"));
    // The shader is registered only when no earlier call has done it; later atlases and fonts find
    // it by name.
    if (!MovraEngine::Object::op_Implicit(shader))
        shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
    MovraEngine::Material* material = MovraEngine::Material::New(shader);
    material->set_mainTexture(ChoiceTexture());
    XUI::UIAtlas* atlas = WidgetTests::MakeObject("ChoiceAtlas")->AddComponent<XUI::UIAtlas>();
    atlas->set_spriteMaterial(material);
    auto* sprites = tressel::NewList<XUI::UISpriteEntry*>();
    int x = 0;
    for (const char* name : {"back", "light", "normal", "hover", "pressed", "disabled"})
    {
        XUI::UISpriteEntry* entry = XUI::UISpriteEntry::New();
        entry->name = tressel::NewString(name);
        // Places the sprites side by side, 8 wide: "back" at 0, "light" at 8, up to "disabled" at
        // 40. The row ends at 48, inside the 64 wide texture.
        entry->SetRect(x, 0, 8, 8);
        // Only "light" has a border, for tests that need a background whose border counts in the
        // layout.
        if (std::string(name) == "light")
            entry->SetBorder(2, 2, 2, 2);
        tressel::ListAdd(sprites, entry);
        x += 8;
    }
    atlas->set_spriteList(sprites);
    return atlas;
}

XUI::UIFont* MakeFont(int size)
{
    XUI::UIFont* font = WidgetTests::MakeObject("ChoiceFont")->AddComponent<XUI::UIFont>();
    XUI::GlyphTable* table = font->get_glyphTable();
    // The size sets the line height alone; the glyphs below stay 8 x 12 whatever it is.
    table->lineSize = size;
    table->textureWidth = 64;
    table->textureHeight = 64;
    // Covers the printable ASCII characters, 32 to 126. They all have the same advance of 10, so
    // widths are easy to work out: 9 characters advance 90 units.
    for (int32_t c = 32; c < 127; ++c)
    {
        XUI::GlyphEntry* g = table->GetGlyph(c, true);
        g->x = 0, g->y = 0, g->width = 8, g->height = 12, g->offsetX = 0, g->offsetY = 0, g->advance = 10;
    }
    MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString("XUI-Unlit-Transparent-Colored"));
    if (!MovraEngine::Object::op_Implicit(shader))
        shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
    MovraEngine::Material* material = MovraEngine::Material::New(shader);
    material->set_mainTexture(ChoiceTexture());
    font->set_material(material);
    return font;
}
} // namespace ChoiceTests
