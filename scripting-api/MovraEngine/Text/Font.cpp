/*
 * Registers the font and legacy GUI classes with the run time and forwards most of their methods
 * to engine calls that are named by full signature strings. The class definitions are static
 * objects, so they are built during C++ start-up, and the Link functions at the end give other
 * code something to call here. The only state kept on this side is the static listener delegate
 * and each font's own callback. Scripts change the delegate through the add and remove accessors,
 * and the engine enters by InvokeTextureRebuilt to run both. Values larger than a register cross
 * to the engine by address, simple ones by value.
 */
#include "scripting-api/MovraEngine/Text/Font.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

// Null stands for an empty listener list, which is why InvokeTextureRebuilt tests it before the
// call.
Font::TextureRebuiltHandler* Font::textureRebuilt = nullptr;

namespace
{
// Joins adjacent string literals, so the name stays a compile-time constant usable as a template
// argument: "get_dynamic()" becomes "MovraEngine.Font::get_dynamic()".
#define FONT_CALL(name) "MovraEngine.Font::" name

// GetCharacterInfo hands the engine a pointer to this struct to fill, so the order and types of
// the fields are shared with native code. They can't be rearranged on this side alone.
ClassDef<CharacterInfo> s_CharacterInfo(kEngineImageName, "MovraEngine", "CharacterInfo",
                                        [](ClassBuilder<CharacterInfo>& c) {
    c.Field("index", &CharacterInfo::index);
    c.Field("uv", &CharacterInfo::uv);
    c.Field("vert", &CharacterInfo::vert);
    c.Field("width", &CharacterInfo::width);
    c.Field("size", &CharacterInfo::size);
    c.Field("style", &CharacterInfo::style);
    c.Field("flipped", &CharacterInfo::flipped);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

// The slash in the name marks a class nested in Font.
ClassDef<Font::FontTextureRebuildCallback, tressel::MulticastDelegate> s_RebuildCallback(
    kEngineImageName, "MovraEngine", "Font/FontTextureRebuildCallback",
    [](ClassBuilder<Font::FontTextureRebuildCallback>& c) {
    c.Virtual<&Font::FontTextureRebuildCallback::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<Font::TextureRebuiltHandler, tressel::MulticastDelegate> s_RebuiltHandler(
    kEngineImageName, "MovraEngine", "Font/TextureRebuiltHandler", [](ClassBuilder<Font::TextureRebuiltHandler>& c) {
    c.Virtual<&Font::TextureRebuiltHandler::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<Font, Object> s_Font(kEngineImageName, "MovraEngine", "Font", [](ClassBuilder<Font>& c) {
    c.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, tressel::kFieldPrivate);
    c.StaticField("textureRebuilt", &Font::textureRebuilt, tressel::kFieldPrivate);
    c.Method<&Font::add_textureRebuilt>("add_textureRebuilt");
    c.Method<&Font::remove_textureRebuilt>("remove_textureRebuilt");
    c.Method<&Font::set_textureRebuildCallback>("set_textureRebuildCallback");
    // The notice is filed under the property name, without the accessor's set_ prefix. The setter
    // stays registered and InvokeTextureRebuilt still honours the callback it stores.
    DeclareObsolete(c.GetClass(), "textureRebuildCallback",
                    "Font.textureRebuildCallback has been deprecated. Use Font.textureRebuilt instead.");
    // The name the engine looks the notification up by.
    c.Method<&Font::InvokeTextureRebuilt>("InvokeTextureRebuilt_Internal", kPrivateMethod);
    c.Method<&Font::get_material>("get_material");
    c.Method<&Font::HasCharacter>("HasCharacter");
    c.Method<&Font::get_fontNames>("get_fontNames");
    // The cast picks one overload, because the address of an overloaded member is ambiguous by
    // itself. Both overloads register under the same name and differ only in their parameters.
    c.Method<static_cast<void (Font::*)(String*, int32_t, FontStyle)>(&Font::RequestCharactersInTexture)>(
        "RequestCharactersInTexture");
    c.Method<static_cast<void (Font::*)(String*)>(&Font::RequestCharactersInTexture)>("RequestCharactersInTexture");
    c.Method<static_cast<bool (Font::*)(char16_t, CharacterInfo&, int32_t, FontStyle)>(&Font::GetCharacterInfo)>(
        "GetCharacterInfo");
    c.Method<static_cast<bool (Font::*)(char16_t, CharacterInfo&)>(&Font::GetCharacterInfo)>("GetCharacterInfo");
    c.Method<&Font::get_dynamic>("get_dynamic");
    c.Method<&Font::get_fontSize>("get_fontSize");
}, tressel::kTypePublic | tressel::kTypeSealed);

// The null builder means there are no members to register. The abstract class exists as the common
// base of GUIText and GUITexture, and as the type GUILayer::HitTest returns.
ClassDef<GUIElement, Behaviour> s_GUIElement(kEngineImageName, "MovraEngine", "GUIElement", nullptr,
                                             tressel::kTypePublic | tressel::kTypeAbstract);
ClassDef<GUIText, GUIElement> s_GUIText(kEngineImageName, "MovraEngine", "GUIText", [](ClassBuilder<GUIText>& c) {
    c.Method<&GUIText::get_material>("get_material");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<GUITexture, GUIElement> s_GUITexture(kEngineImageName, "MovraEngine", "GUITexture",
                                              [](ClassBuilder<GUITexture>& c) {
    c.Method<&GUITexture::get_color>("get_color");
    c.Method<&GUITexture::set_color>("set_color");
    c.Method<&GUITexture::set_texture>("set_texture");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<GUILayer, Behaviour> s_GUILayer(kEngineImageName, "MovraEngine", "GUILayer", [](ClassBuilder<GUILayer>& c) {
    c.Method<&GUILayer::HitTest>("HitTest");
}, tressel::kTypePublic | tressel::kTypeSealed);

// The static_cast checks nothing at run time, so the delegate goes through CastClass with the
// handler's class first.
Font::TextureRebuiltHandler* AsRebuiltHandler(tressel::Delegate* handler)
{
    return static_cast<Font::TextureRebuiltHandler*>(
        tressel::CastClass(handler, tressel::ClassOf<Font::TextureRebuiltHandler>()));
}
} // namespace

// The array has one entry per parameter and holds the font reference itself. It lives on the
// stack, so it is valid only while the delegate runs.
void Font::TextureRebuiltHandler::Invoke(Font* font)
{
    void* arguments[] = {font};
    tressel::InvokeDelegate(this, arguments);
}

void Font::add_textureRebuilt(tressel::Delegate* handler)
{
    // The incoming handler is cast before it joins the list, and the combined result is cast again
    // because DelegateCombine works on the base delegate type. The result must be stored back, or
    // the new listener would be lost.
    textureRebuilt = AsRebuiltHandler(tressel::DelegateCombine(textureRebuilt, AsRebuiltHandler(handler)));
}

void Font::remove_textureRebuilt(tressel::Delegate* handler)
{
    textureRebuilt = AsRebuiltHandler(tressel::DelegateRemove(textureRebuilt, AsRebuiltHandler(handler)));
}

// The two tests are independent. With a null font the static listeners still run and receive null,
// while the per-font callback is skipped. With no static listeners the font's callback still runs.
// That callback is read after the listeners return, so one that a listener has just set or cleared
// takes effect at once.
void Font::InvokeTextureRebuilt(Font* font)
{
    if (textureRebuilt != nullptr)
        textureRebuilt->Invoke(font);
    if (font != nullptr && font->m_FontTextureRebuildCallback != nullptr)
        font->m_FontTextureRebuildCallback->Invoke();
}

Material* Font::get_material()
{
    // The call is typed to return the base Object, so this cast relies on the engine handing back
    // a Material or null.
    return static_cast<Material*>(InternalCall<FONT_CALL("get_material()"), Object*(Font*)>(this));
}

bool Font::HasCharacter(char16_t character)
{
    return InternalCall<FONT_CALL("HasCharacter(System.Char)"), bool(Font*, char16_t)>(this, character);
}

tressel::ArrayOf<String*>* Font::get_fontNames()
{
    return static_cast<tressel::ArrayOf<String*>*>(
        InternalCall<FONT_CALL("get_fontNames()"), tressel::Array*(Font*)>(this));
}

void Font::RequestCharactersInTexture(String* characters, int32_t size, FontStyle style)
{
    // The short overload arrives here with size 0 and FontStyle::Normal, the same pair
    // TextGenerator falls back to for fonts that are not dynamic.
    InternalCall<FONT_CALL("RequestCharactersInTexture(System.String,System.Int32,MovraEngine.FontStyle)"),
                 void(Font*, String*, int32_t, FontStyle)>(this, characters, size, style);
}

// The engine writes the glyph straight into the caller's struct through its address, and the
// returned flag is passed on unchanged. The argument order has to follow the signature string.
bool Font::GetCharacterInfo(char16_t character, CharacterInfo& info, int32_t size, FontStyle style)
{
    return InternalCall<FONT_CALL("GetCharacterInfo(System.Char,MovraEngine.CharacterInfo&,System.Int32,"
                                  "MovraEngine.FontStyle)"),
                        bool(Font*, char16_t, CharacterInfo*, int32_t, FontStyle)>(this, character, &info, size,
                                                                                    style);
}

// TextGenerator::CheckSettingsForFont asks this to decide whether size, style and best-fit
// settings may be kept.
bool Font::get_dynamic() { return InternalCall<FONT_CALL("get_dynamic()"), bool(Font*)>(this); }
int32_t Font::get_fontSize() { return InternalCall<FONT_CALL("get_fontSize()"), int32_t(Font*)>(this); }

Material* GUIText::get_material()
{
    return static_cast<Material*>(InternalCall<"MovraEngine.GUIText::get_material()", Object*(GUIText*)>(this));
}

// The colour comes back through a pointer to a local rather than as a return value, so the local
// is filled first and then returned by copy.
Color GUITexture::get_color()
{
    Color color;
    InternalCall<"MovraEngine.GUITexture::INTERNAL_get_color(MovraEngine.Color&)", void(GUITexture*, Color*)>(this,
                                                                                                              &color);
    return color;
}

void GUITexture::set_color(Color value)
{
    // The address is that of the by-value parameter, so the engine sees this method's copy and not
    // the caller's variable.
    InternalCall<"MovraEngine.GUITexture::INTERNAL_set_color(MovraEngine.Color&)", void(GUITexture*, Color*)>(this,
                                                                                                              &value);
}

void GUITexture::set_texture(Texture* texture)
{
    InternalCall<"MovraEngine.GUITexture::set_texture(MovraEngine.Texture)", void(GUITexture*, Texture*)>(this,
                                                                                                          texture);
}

GUIElement* GUILayer::HitTest(Vector3 screenPosition)
{
    // The layer itself travels as the first argument, and the position by address for the duration
    // of the call.
    return static_cast<GUIElement*>(
        InternalCall<"MovraEngine.GUILayer::INTERNAL_CALL_HitTest(MovraEngine.GUILayer,MovraEngine.Vector3&)",
                     Object*(GUILayer*, Vector3*)>(this, &screenPosition));
}

namespace detail
{
// The body is empty on purpose: a call to it makes the linker keep this object file, and with it
// the static class definitions above, when the code is linked from a library.
void LinkFont() {}
void LinkGUIElements() {}
} // namespace detail
} // namespace MovraEngine
