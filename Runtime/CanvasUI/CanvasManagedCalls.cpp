/*
 * Looks up a static managed method by name and invokes it once, returning quietly when scripting
 * is not running or the method is not found.
 */
#include "Runtime/CanvasUI/CanvasManagedCalls.h"

#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace UI
{
namespace CanvasManagedCalls
{
void SendReapplyDrivenProperties(RectTransform& rectTransform)
{
    if (GetScriptingManager() == nullptr)
        return;
    ScriptingInvocation invocation("MovraEngine.dll", "MovraEngine", "RectTransform", "SendReapplyDrivenProperties");
    if (!invocation.method)
        return;
    invocation.AddObject(GetScriptingWrapper(&rectTransform));
    // The managed method is static, so the rect transform is named here as the context for an
    // exception it raises.
    invocation.objectInstanceIDContextForException = rectTransform.GetInstanceID();
    invocation.Invoke();
}

void SendWillRenderCanvases()
{
    if (GetScriptingManager() == nullptr)
        return;
    ScriptingInvocation invocation("MovraEngine.dll", "MovraEngine", "Canvas", "SendWillRenderCanvases");
    if (!invocation.method)
        return;
    invocation.Invoke();
}
} // namespace CanvasManagedCalls
} // namespace UI
