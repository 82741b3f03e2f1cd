// Canvas UI: a game object whose components list RectTransform gets that as its transform.
//   gameobject ... components=RectTransform,Canvas,... [canvas="mode:N;order:N"]
//   gameobject ... components=RectTransform,CanvasGroup,... [canvasgroup="alpha:F"]
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Entries are applied in the order written, so of a key given twice the later value stands. A
// value must parse as a number before its key is looked at, and a failure leaves the earlier
// entries applied.
bool ApplyCanvas(GameObjectLine& line)
{
    auto* canvas = dynamic_cast<UI::Canvas*>(line.gameObject.FindComponentExact(UI::Canvas::kClassId));
    if (canvas == nullptr)
        return Fail(line.lineNumber, "canvas= needs a Canvas component");
    for (const auto& [key, text] : SplitEntries(line.fields["canvas"]))
    {
        float value = 0;
        if (!ParseReal(text, value))
            return Fail(line.lineNumber, "bad canvas value " + key);
        // A mode outside 0 to 2 fails this test and, matching no other key, ends in the same
        // message as an unknown key: mode:3 gives "bad canvas value mode".
        if (key == "mode" && value >= 0 && value <= 2)
            canvas->SetRenderMode(static_cast<int>(value));
        else if (key == "order")
        {
            // Giving an order also turns the override on, so order:5 needs no second key.
            canvas->SetOverrideSorting(true);
            canvas->SetSortingOrder(static_cast<int>(value));
        }
        else
            return Fail(line.lineNumber, "bad canvas value " + key);
    }
    return true;
}

bool ApplyCanvasGroup(GameObjectLine& line)
{
    auto* group = dynamic_cast<UI::CanvasGroup*>(line.gameObject.FindComponentExact(UI::CanvasGroup::kClassId));
    if (group == nullptr)
        return Fail(line.lineNumber, "canvasgroup= needs a CanvasGroup component");
    for (const auto& [key, text] : SplitEntries(line.fields["canvasgroup"]))
    {
        float value = 0;
        if (key != "alpha" || !ParseReal(text, value))
            return Fail(line.lineNumber, "bad canvasgroup value " + key);
        group->SetAlpha(value);
    }
    return true;
}

// The registrations are chained: the second call is made only if the first returns true.
[[maybe_unused]] const bool s_CanvasUIRegistered =
    RegisterGameObjectFields({"canvas"}, GameObjectStage::kPlaced, ApplyCanvas) &&
    RegisterGameObjectFields({"canvasgroup"}, GameObjectStage::kPlaced, ApplyCanvasGroup);
} // namespace
} // namespace demodata
