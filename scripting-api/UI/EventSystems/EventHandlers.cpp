/*
 * Registers the shared base interface and one abstract handler interface for each row of
 * MOVRA_UI_HANDLER_INTERFACES, under the UI image and the event systems namespace. The
 * registrations are objects at namespace scope, so they are constructed during static
 * initialization, and no code here takes part in a dispatch.
 */
#include "scripting-api/UI/EventSystems/EventHandlers.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
constexpr uint32_t kInterfaceFlags = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;

// Null stands where the others pass a build callback, because the base declares no methods.
tressel::ClassDef<EventHandlerBase> s_EventHandlerBase(kUIImageName, kEventSystemsNamespace, "EventHandlerBase",
                                                       nullptr, kInterfaceFlags);

// Row 12, for example, becomes s_SelectHandler, an interface "SelectHandler" with one abstract
// method OnSelect taking BaseEventInfo*.
#define MOVRA_UI_REGISTER_HANDLER(index, Interface, Method, Data)                                                      \
    tressel::ClassDef<Interface> s_##Interface(                                                                        \
        kUIImageName, kEventSystemsNamespace, #Interface,                                                              \
        [](tressel::ClassBuilder<Interface>& c) {                                                                      \
            c.Implements<EventHandlerBase>();                                                                          \
            c.Abstract<void(Data*)>(#Method);                                                                          \
        },                                                                                                             \
        kInterfaceFlags);
MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_REGISTER_HANDLER)
#undef MOVRA_UI_REGISTER_HANDLER
} // namespace

namespace detail
{
// Empty on purpose: a call to it makes a linker pull this object file, with its registrations, out
// of a static library.
void LinkEventHandlers() {}
} // namespace detail
} // namespace MovraEngine::UI
