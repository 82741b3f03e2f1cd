/*
 * Connects the rich-text engine to the game: Setup installs the logger, device, link look and
 * object finder as engine-wide settings, which the drawing code then reads. It has to run before a
 * view is drawn, and the component's Awake does so. The type finder and the allow-list serve the
 * drawing of links and embedded objects, where a name is checked against the list before it is
 * looked up.
 */
#include "game/rich-text/kit/XUIHTMLEntry.h"

#include <memory>
#include <set>

#include "game/lua/members/GameLibMembers.h"
#include "game/rich-text/core/RichColor.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/rich-text/kit/XUIRichDevice.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
tressel::ClassDef<XUIHTMLEntry, MovraEngine::MovraBehaviour> s_XUIHTMLEntry(
    kToolkitImage, kToolkitNamespace, "XUIHTMLEntry", [](tressel::ClassBuilder<XUIHTMLEntry>& c)
    {
        c.Method<&XUIHTMLEntry::Setup>("Setup");
        c.Method<&XUIHTMLEntry::Awake>("Awake", MovraEngine::kPrivateMethod);
    });

std::set<std::u16string>& AllowedNames()
{
    // Created on first use and not destroyed, so names can be registered from other static
    // initialisers and still be read during shutdown.
    static auto* names = new std::set<std::u16string>();
    return *names;
}

tressel::TypeObject* TypeOf(tressel::Class* klass)
{
    return klass != nullptr ? static_cast<tressel::TypeObject*>(tressel::TypeObjectForClass(klass)) : nullptr;
}
} // namespace

void XUIHTMLEntry::Setup()
{
    MarkupEngine::RichTextSettings::set_logger(std::make_shared<XUIRichLogger>());
    // A repeated Setup installs a new device, whose font and image caches start empty.
    MarkupEngine::RichTextSettings::set_device(std::make_shared<XUIRichDevice>());
    MarkupEngine::RichTextSettings::linkColor = MarkupEngine::RichColor::Parse(kRichKitLinkColor);
    MarkupEngine::RichTextSettings::linkDimFactor = 0.5f;
    MarkupEngine::RichTextSettings::linkMessage = u"OnRichLinkClick";
    // The result travels as a void pointer; the font and image code cast it back and test that it
    // is a game object.
    MarkupEngine::RichTextSettings::objectFinder = [](const std::u16string& name) -> void*
    { return LoadObject(name); };
}

MovraEngine::Object* XUIHTMLEntry::LoadObject(const std::u16string& name)
{
    const Game::GameLibHooks::AssetServices& assets = Game::GameLibHooks::Assets();
    // Without both loader services the answer is null, which the font and image code treat as a
    // missing asset.
    if (!assets.loadNow || !assets.toManaged)
        return nullptr;
    // The loader applies its own name checks; a refused or missing name loads nothing.
    void* asset = assets.loadNow(MarkupEngine::RichUtf8(name));
    tressel::Object* managed = asset != nullptr ? assets.toManaged(asset) : nullptr;
    return MovraEngine::AsInstance<MovraEngine::GameObject>(managed);
}

void XUIRichLogger::Log(int32_t level, const std::string& message)
{
    // The bounds match the four prefixes, so a level outside them is dropped instead of reading
    // past the array.
    if (level < 0 || level > 3)
        return;
    tressel::String* text = tressel::NewString((kRichLogPrefixes[level] + message).c_str());
    if (level <= 1)
        MovraEngine::Debug::Log(text);
    else if (level == 2)
        MovraEngine::Debug::LogWarning(text);
    else
        MovraEngine::Debug::LogError(text);
}

tressel::TypeObject* TypeFinder::FindType(std::u16string_view name)
{
    if (name.empty())
        return nullptr;
    const std::string text = MarkupEngine::RichUtf8(name);
    // For "Foo.Bar.Baz" the order is the game's assembly, then the plain name, then namespace
    // "Foo.Bar" with class "Baz" in each loaded image. A comma means the name brings its own
    // assembly, so the first step is left out.
    if (text.find(',') == std::string::npos)
        if (tressel::Class* klass = tressel::FindClassByTypeName((text + ", " + kRichGameAssembly).c_str()))
            return TypeOf(klass);
    if (tressel::Class* klass = tressel::FindClassByTypeName(text.c_str()))
        return TypeOf(klass);
    const size_t dot = text.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : text.substr(0, dot);
    const std::string shortName = dot == std::string::npos ? text : text.substr(dot + 1);
    for (tressel::Image* image : tressel::LoadedImages())
        if (tressel::Class* klass = tressel::ClassFromName(image, nameSpace.c_str(), shortName.c_str()))
            return TypeOf(klass);
    return nullptr;
}

void RichTextAllowList::Allow(std::u16string_view name)
{
    if (!name.empty())
        AllowedNames().emplace(name);
}

bool RichTextAllowList::IsAllowed(std::u16string_view name)
{
    // Names must match exactly, case included.
    return AllowedNames().count(std::u16string(name)) != 0;
}

void RichTextAllowList::Clear() { AllowedNames().clear(); }
} // namespace XUI
