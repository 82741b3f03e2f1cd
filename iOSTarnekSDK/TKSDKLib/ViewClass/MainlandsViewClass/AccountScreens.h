#pragma once
// The registration, recovery, binding and user-centre screens, made by name when a layout of
// that name opens (TKView::Open and Load).
namespace TKSDKLib
{
// Registers the classes; more calls change nothing.
void RegisterAccountScreens();
} // namespace TKSDKLib
