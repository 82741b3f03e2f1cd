#pragma once
// Registration of the choice controls (toggles, popup lists, image buttons, saved options
// and the tooltip) in the toolkit's image; RegisterWidgetClasses calls it once.
namespace XUI
{
void RegisterChoiceClasses();
} // namespace XUI
