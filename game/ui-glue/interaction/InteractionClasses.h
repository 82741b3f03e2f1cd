#pragma once
// Registration of the interaction components and the scene helpers of the UI glue (in the
// toolkit's image), their Lua members, and the hooks they install in the widgets and the app.
namespace XUI
{
// Call before the run time starts (after RegisterWidgetClasses); once is enough.
void RegisterGlueInteractionClasses();
} // namespace XUI
