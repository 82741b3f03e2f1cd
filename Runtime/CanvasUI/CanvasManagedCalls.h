#pragma once
// The two managed static methods the canvas UI raises: the rect transform's driven-properties
// event and the canvas's will-render event. Nothing happens without a scripting manager.
namespace UI
{
class RectTransform;

namespace CanvasManagedCalls
{
void SendReapplyDrivenProperties(RectTransform& rectTransform);
void SendWillRenderCanvases();
} // namespace CanvasManagedCalls
} // namespace UI
