/*
 * Holds the list of UI events as one macro table and expands it into a tag struct per event. The
 * same table is expanded again for the runtime registration and for the getters of EventDispatch,
 * so a row fixes an interface's name, method and data type in all of these places. The structs
 * serve as template arguments and carry the table index.
 */
#pragma once
// The handler interfaces: components receive UI events by implementing them. Each has
// one method taking the event data of its kind. They are managed interfaces: a
// component's class lists them and registers the method under the interface's name.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace MovraEngine::UI
{
// Common base of the handler structs, so that a single HandlerList can hold handlers of different
// interfaces.
struct EventHandlerBase : tressel::Object
{
};

// Position of each interface in the dispatch's table of callables.
#define MOVRA_UI_HANDLER_INTERFACES(X)                                                                                 \
    X(0, PointerEnterHandler, OnPointerEnter, PointerEventInfo)                                                        \
    X(1, PointerExitHandler, OnPointerExit, PointerEventInfo)                                                          \
    X(2, PointerDownHandler, OnPointerDown, PointerEventInfo)                                                          \
    X(3, PointerUpHandler, OnPointerUp, PointerEventInfo)                                                              \
    X(4, PointerClickHandler, OnPointerClick, PointerEventInfo)                                                        \
    X(5, InitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventInfo)                                  \
    X(6, BeginDragHandler, OnBeginDrag, PointerEventInfo)                                                              \
    X(7, DragHandler, OnDrag, PointerEventInfo)                                                                        \
    X(8, EndDragHandler, OnEndDrag, PointerEventInfo)                                                                  \
    X(9, DropHandler, OnDrop, PointerEventInfo)                                                                        \
    X(10, ScrollHandler, OnScroll, PointerEventInfo)                                                                   \
    X(11, UpdateSelectedHandler, OnUpdateSelected, BaseEventInfo)                                                      \
    X(12, SelectHandler, OnSelect, BaseEventInfo)                                                                      \
    X(13, DeselectHandler, OnDeselect, BaseEventInfo)                                                                  \
    X(14, MoveHandler, OnMove, MoveEventInfo)                                                                          \
    X(15, SubmitHandler, OnSubmit, BaseEventInfo)                                                                      \
    X(16, CancelHandler, OnCancel, BaseEventInfo)

// Written by hand and to be kept equal to the number of rows. The indices run from 0 to 16 without
// a gap, so a table of this size has a slot for each; adding a row 17 means raising this to 18.
inline constexpr int32_t kHandlerInterfaceCount = 17;

// Method and Data go unused in this expansion; they matter to the registration, which declares the
// managed method. The struct itself has no C++ method to call, only its index:
// DragHandler::kTableIndex is 7.
#define MOVRA_UI_DECLARE_HANDLER(index, Interface, Method, Data)                                                       \
    struct Interface : EventHandlerBase                                                                                \
    {                                                                                                                  \
        static constexpr int32_t kTableIndex = index;                                                                  \
    };
MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_DECLARE_HANDLER)
#undef MOVRA_UI_DECLARE_HANDLER

namespace detail
{
// Gives other code a symbol to call so that the translation unit with the registrations is linked
// in.
void LinkEventHandlers();
}
} // namespace MovraEngine::UI
