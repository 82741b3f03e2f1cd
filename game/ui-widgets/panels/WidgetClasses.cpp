#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/draw/UIGeometry.h"
#include "game/ui-toolkit/WidgetPanels.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIAnchor.h"
#include "game/ui-widgets/root/UICameraComponents.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "game/ui-widgets/widgets/UIWidget.h"

namespace XUI
{
void RegisterWidgetClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    detail::LinkUIDrawCall();
    detail::LinkUIGeometry();
    detail::LinkUIPanel();
    detail::LinkUIAnchoredRect();
    detail::LinkUIWidget();
    detail::LinkUISpriteBase();
    detail::LinkUITexture();
    detail::LinkUIAtlas();
    detail::LinkUISprite();
    detail::LinkUICameraComponents();
    detail::LinkUIAnchor();
    AddWidgetLuaBindings();
    AddSpriteLuaBindings();
    // Widgets activated below an object look for their panel again.
    AddPanelAttachStep(
        [](MovraEngine::Transform* transform)
        {
            tressel::ArrayOf<UIWidget*>* found = transform->GetComponentsInChildren<UIWidget>(false);
            if (found == nullptr)
                return;
            for (uint32_t i = 0; i < found->length; ++i)
                if (UIWidget* widget = found->Items()[i]; RectAlive(widget))
                    widget->AttachToPanel();
        });
}
} // namespace XUI
