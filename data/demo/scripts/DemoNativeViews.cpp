#include "data/demo/scripts/DemoNativeViews.h"

#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"
#include "Runtime/Input/InputManager.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
struct DemoNativeViews : MovraEngine::MovraBehaviour
{
    void Update()
    {
        if (!InputImpl::GetKeyDownString("b"))
            return;
        static const char* const kPages[] = {"Data/Raw/web/notice.html", "Data/Raw/web/news.html"};
        PVEmbeddedBrowser::Instance().OpenWebPageWithUrl(kPages[s_Opened % 2]);
        ++s_Opened;
    }
    static int s_Opened;
};
int DemoNativeViews::s_Opened = 0;

tressel::ClassDef<DemoNativeViews, MovraEngine::MovraBehaviour> s_DemoNativeViews(
    "Game.dll", "Demo", "DemoNativeViews",
    [](tressel::ClassBuilder<DemoNativeViews>& c) { c.Method<&DemoNativeViews::Update>("Update"); });
} // namespace
} // namespace Demo

void RegisterDemoNativeViews() {}
