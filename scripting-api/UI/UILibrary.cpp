#include "scripting-api/UI/UILibrary.h"

#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/ColorTween.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Core/GraphicRaycaster.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Core/Mask.h"
#include "scripting-api/UI/Core/MaskedGraphic.h"
#include "scripting-api/UI/Core/RawImage.h"
#include "scripting-api/UI/Core/StencilMaterialCache.h"
#include "scripting-api/UI/Core/VertexEffects.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/EventSystems/EventTrigger.h"
#include "scripting-api/UI/EventSystems/InputModules.h"
#include "scripting-api/UI/EventSystems/PhysicsRaycasters.h"

namespace MovraEngine::UI
{
namespace detail
{
void LinkCoreSupport();
}

void RegisterMovraEngineUI()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    detail::LinkCoreSupport();
    detail::LinkUIComponentBase();
    detail::LinkOneArgumentEvents();
    detail::LinkEventHandlers();
    detail::LinkEventData();
    detail::LinkEventSystemBase();
    detail::LinkEventDispatch();
    detail::LinkEventTrigger();
    detail::LinkPhysicsRaycasters();
    detail::LinkInputModules();
    detail::LinkCanvasUpdateRegistry();
    detail::LinkColorTween();
    detail::LinkGraphic();
    detail::LinkStencilMaterialCache();
    detail::LinkMaskedGraphic();
    detail::LinkImageGraphic();
    detail::LinkRawImage();
    detail::LinkMask();
    detail::LinkVertexEffects();
    detail::LinkGraphicRaycaster();
    Events::RegisterMovraEngineEvents();
    RegisterMovraEngineRendering();
    RegisterMovraEngineCanvas();
    RegisterMovraEnginePhysics();
}
} // namespace MovraEngine::UI
