/*
 * Describes the toolkit's growable list to the managed run time through a static object, and
 * provides the one entry point that sets up the rest. RegisterToolkitClasses first registers two
 * engine parts the toolkit relies on, then calls the link hooks, and binds the Lua members last.
 */
#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/UIWidgetContainer.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"

namespace XUI
{
namespace
{
tressel::ClassDef<GrowListDefinition> s_GrowList(kToolkitImage, kToolkitNamespace, "GrowList`1",
                                                 [](tressel::ClassBuilder<GrowListDefinition>& c)
                                                 {
                                                     // In managed naming the number after the backtick
                                                     // counts the type parameters, so this entry is the
                                                     // open generic definition, not a concrete list.
                                                     c.GetClass()->genericDefinition = true;
                                                     c.Field("items", &GrowListDefinition::items);
                                                     c.Field("count", &GrowListDefinition::count);
                                                 });
} // namespace

tressel::Class* GrowListDefinitionClass() { return tressel::ClassOf<GrowListDefinition>(); }

void RegisterToolkitClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call made during registration also returns at once.
    registered = true;
    // The clipboard goes through the managed GUI's text editor.
    MovraEngine::RegisterMovraEngineIMGUI();
    // Interface sounds answer the managed audio source they play on.
    MovraEngine::RegisterMovraEngineAudio();
    detail::LinkEventDelegate();
    detail::LinkTextBytesReader();
    detail::LinkUIRoot();
    detail::LinkXUITools();
    detail::LinkRealTimeClock();
    detail::LinkPropertyBinding();
    detail::LinkTextFontData();
    detail::LinkXUIText();
    detail::LinkUIWidgetContainer();
    detail::LinkActiveAnimation();
    detail::LinkPlayTriggers();
    detail::AddToolkitLuaBindings();
}
} // namespace XUI
