#pragma once
// Objects the interaction suites share: texture widgets under a panel, a clipped scroll view
// with content, a probe that counts change-list runs, an orthographic event camera and a touch
// that scripted drags move frame by frame.
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace InteractionTests
{
// Counts the runs of the change lists it is added to, with the bar's value seen at each.
struct ChangeProbe : tressel::Object
{
    int32_t runs;
    float lastValue;
    void Changed();
};
ChangeProbe* NewProbe();
XUI::EventDelegate::Handler* ProbeHandler(ChangeProbe* probe);

// A texture widget of the size and pivot below the parent at the local position.
XUI::UITexture* MakeWidget(MovraEngine::GameObject* parent, const char* name, int32_t width, int32_t height,
                           XUI::UIWidget::Pivot pivot = XUI::UIWidget::Pivot::Center,
                           MovraEngine::Vector3 at = MovraEngine::Vector3(0.0f, 0.0f, 0.0f));
// A panel clipping softly (no softness) to the rectangle centred at its origin.
XUI::UIPanel* MakeClipPanel(const char* name, float width, float height);

// The toolkit's clock set to step by `delta` on each Tick.
void SetClock(float delta);
float ClockDelta();
} // namespace InteractionTests
