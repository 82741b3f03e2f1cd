/*
 * Calls the link functions that keep the widgets' static class definitions in the program, then as
 * the last step binds the Lua members of those same classes.
 */
#include "game/ui-widgets/interaction/InteractionClasses.h"

#include "game/ui-widgets/interaction/UIGrid.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/interaction/UIWrapContent.h"
#include "game/ui-widgets/springs/Springs.h"

namespace XUI
{
void RegisterInteractionClasses()
{
    detail::LinkProgressBars();
    detail::LinkUIScrollView();
    detail::LinkLayoutContainers();
    detail::LinkLists();
    detail::LinkSprings();
    AddInteractionLuaBindings();
}
} // namespace XUI
