/*
 * Calls one function from each unit of the UI library, then registers the engine areas beneath it.
 * A linker takes an object out of a static library only when something refers to a symbol in it,
 * so a unit whose classes are reached only through its own registrations would be left out of the
 * program without such a call. A new unit therefore needs its header and its call here. One flag
 * guards the whole list, so it runs at most once.
 */
#include "scripting-api/UI/UILibrary.h"

#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/UI/Core/Button.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/ColorTween.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Core/GraphicRaycaster.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Core/Mask.h"
#include "scripting-api/UI/Core/MaskedGraphic.h"
#include "scripting-api/UI/Core/RawImage.h"
#include "scripting-api/UI/Core/Scrollbar.h"
#include "scripting-api/UI/Core/ScrollRect.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/Selectable.h"
#include "scripting-api/UI/Core/Slider.h"
#include "scripting-api/UI/Core/StencilMaterialCache.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/Core/Toggle.h"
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
#include "scripting-api/UI/Layout/CanvasScaler.h"
#include "scripting-api/UI/Layout/Fitters.h"
#include "scripting-api/UI/Layout/LayoutElement.h"
#include "scripting-api/UI/Layout/LayoutGroups.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"

namespace MovraEngine::UI
{
namespace detail
{
// Declared by hand, unlike the other link functions, which come from the included headers. A
// changed name, namespace or parameter list would show up only when linking.
void LinkCoreSupport();
}

void RegisterMovraEngineUI()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work rather than after it, so a call that comes back here from one of the
    // functions below returns at once instead of recursing. Such a caller sees the flag set while
    // the list is still being worked through.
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
    detail::LinkSelectable();
    detail::LinkButton();
    detail::LinkToggle();
    detail::LinkSlider();
    detail::LinkScrollbar();
    detail::LinkScrollRect();
    detail::LinkInputField();
    detail::LinkFontData();
    detail::LinkText();
    detail::LinkLayoutInterfaces();
    detail::LinkLayoutElement();
    detail::LinkLayoutRebuilder();
    detail::LinkLayoutGroups();
    detail::LinkFitters();
    detail::LinkCanvasScaler();
    // The engine areas come last, behind the same flag. Their names need no full qualifier because
    // lookup goes outwards from MovraEngine::UI.
    Events::RegisterMovraEngineEvents();
    RegisterMovraEngineRendering();
    RegisterMovraEngineCanvas();
    RegisterMovraEnginePhysics();
}
} // namespace MovraEngine::UI
