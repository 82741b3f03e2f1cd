#include "scripting-api/UI/UILibrary.h"

#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/EventSystems/EventTrigger.h"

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
    Events::RegisterMovraEngineEvents();
    RegisterMovraEngineRendering();
}
} // namespace MovraEngine::UI
