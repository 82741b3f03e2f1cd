/*
 * Opens native views over the game from two keys: one shows a sign-in panel, the other steps
 * through a list of web pages in the embedded browser. The panel is a single object held in a
 * static pointer. It is built by Open, lives through its view callbacks and a timer, and is taken
 * down by Close once the alert is confirmed. The game is paused only between the end of the
 * fade-in and the start of Close.
 */
#include "data/demo/scripts/DemoNativeViews.h"

#include <memory>
#include <string>

#include "QuarnEngine/SDK/TKUtil/PVBrowsers.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Platform/ShellGlue.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/ViewLayout.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
// Row numbers index this array and kLoads alike, so both must keep the same length as the row
// count given to the table, 3.
const char* const kServers[] = {"North", "South", "East"};
const char* const kLoads[] = {"quiet", "busy", "quiet"};

// The sign-in panel of Raw/ui/views-panel.json: two text fields, a table of servers, a
// ticking label and a button that asks an alert; OK there toasts and closes the panel. The
// game is paused while the panel is up, as the account screens pause it.
class SignInPanel
{
public:
    static void Open()
    {
        // The pointer stays set until the fade-out has finished, so a key press during either fade
        // opens no second panel.
        if (s_Panel)
            return;
        std::string error;
        std::unique_ptr<ViewTree> tree =
            ViewLayout::Load(UIWebView::fileRoot() + "/Raw/ui/views-panel.json", error);
        if (!tree)
        {
            WarningString("views: " + error);
            return;
        }
        s_Panel.reset(new SignInPanel(std::move(tree)));
    }

private:
    // The callbacks capture raw pointers to views that m_Tree owns, and the timer captures this,
    // so neither may run after the panel is freed. A view the layout lacks comes back null, and
    // its part is skipped.
    explicit SignInPanel(std::unique_ptr<ViewTree> tree) : m_Tree(std::move(tree))
    {
        auto* servers = m_Tree->find<UITableView>("servers");
        auto* status = m_Tree->find<UILabel>("status");
        auto* clock = m_Tree->find<UILabel>("clock");
        if (servers)
        {
            servers->numberOfRows = [] { return 3; };
            servers->textForRow = [](int row) { return std::string(kServers[row]); };
            servers->detailForRow = [](int row) { return std::string(kLoads[row]); };
            servers->onSelect = [status](UITableView&, int row) {
                ConsolePrintf("views: server %s\n", kServers[row]);
                if (status)
                    status->setText(std::string("Server: ") + kServers[row]);
            };
            // Comes after the callbacks are set, since the table gets its rows from them.
            servers->reloadData();
        }
        if (auto* password = m_Tree->find<UITextField>("password"))
            password->onShouldReturn = [](UITextField&) {
                ConsolePrintf("views: password entered\n");
                return true;
            };
        m_Tree->onAction("signin", [this](UIButton&) { SignIn(); });
        // A ticking label on the views' clock: frames under --capture-framerate.
        m_Timer = NSTimer::scheduledTimer(0.5, true, [this, clock](NSTimer&) {
            ++m_Ticks;
            if (clock)
                clock->setText("ticks: " + std::to_string(m_Ticks));
        });
        UIView* root = m_Tree->root();
        // Made transparent before it joins the window, so the panel is not seen at full strength
        // ahead of the fade.
        root->setAlpha(0.0);
        if (UIWindow* window = UIWindow::keyWindow())
            window->addSubview(root);
        ConsolePrintf("views: panel opened\n");
        // Faded in while the game runs on; paused once it is up.
        UIViewAnimation::animate(
            0.3, [root] { root->setAlpha(1.0); },
            [](bool) {
                MovraPause(true);
                ConsolePrintf("views: game paused\n");
            });
    }

    void SignIn()
    {
        auto* account = m_Tree->find<UITextField>("account");
        auto* servers = m_Tree->find<UITableView>("servers");
        const std::string name = account ? account->text() : std::string();
        // -1 stands for no selection and must not index kServers; the message then says "no
        // server".
        const int row = servers ? servers->selectedRow() : -1;
        // Never the password: only the account and the server reach the log.
        ConsolePrintf("views: sign in %s\n", name.c_str());
        // Cancel is button 0 and OK is button 1, so only OK closes the panel; after Cancel it
        // stays up with the game still paused.
        UIAlertView::Show("Welcome", "Signed in as " + name + " on " + (row >= 0 ? kServers[row] : "no server") + ".",
                          "Cancel", {"OK"}, [](int index) {
                              ConsolePrintf("views: alert button %d\n", index);
                              if (index == 1)
                                  Close();
                          });
    }

    static void Close()
    {
        if (!s_Panel)
            return;
        UIToast::Show("Signed in");
        // Stops the ticks before the panel goes, because the timer's callback writes to m_Ticks
        // and the clock label.
        s_Panel->m_Timer->invalidate();
        // The game runs again from here, while the panel is still fading out.
        MovraPause(false);
        UIView* root = s_Panel->m_Tree->root();
        UIViewAnimation::animate(
            0.3, [root] { root->setAlpha(0.0); },
            [](bool) {
                // Freed after the completion's own call has returned.
                DispatchMainAsync([] { s_Panel.reset(); });
                ConsolePrintf("views: panel closed\n");
            });
    }

    std::unique_ptr<ViewTree> m_Tree;
    std::shared_ptr<NSTimer> m_Timer;
    int m_Ticks = 0;
    // Also serves as the "is open" flag that Open and Close test.
    static std::unique_ptr<SignInPanel> s_Panel;
};
std::unique_ptr<SignInPanel> SignInPanel::s_Panel;

struct DemoNativeViews : MovraEngine::MovraBehaviour
{
    void Update()
    {
        if (InputImpl::GetKeyDownString("v"))
            SignInPanel::Open();
        // The two keys are tested separately, so both can act in one frame.
        if (!InputImpl::GetKeyDownString("b"))
            return;
        static const char* const kPages[] = {"Data/Raw/web/notice.html", "Data/Raw/web/news.html",
                                             "Data/Raw/web/usercentre.html", "Data/Raw/web/agreement.html"};
        PVEmbeddedBrowser& browser = PVEmbeddedBrowser::Instance();
        // The user centre's "Send to game" button hands the nickname typed into the page over.
        browser.webView().registerPageHandler(
            "saveNickname", [](const std::string& data, const std::string&, UIWebView::PageReply reply) {
                ConsolePrintf("browser: user centre sends %s\n", data.c_str());
                reply("Saved in the game");
            });
        // The remainder wraps the count round the four pages: presses one to four show each in
        // turn, and the fifth (4 % 4 = 0) shows the notice again.
        browser.OpenWebPageWithUrl(kPages[s_Opened % 4]);
        ++s_Opened;
    }
    // Static, so the place in the page list is shared by all instances of the script and outlives
    // them.
    static int s_Opened;
};
int DemoNativeViews::s_Opened = 0;

tressel::ClassDef<DemoNativeViews, MovraEngine::MovraBehaviour> s_DemoNativeViews(
    "Game.dll", "Demo", "DemoNativeViews",
    [](tressel::ClassBuilder<DemoNativeViews>& c) { c.Method<&DemoNativeViews::Update>("Update"); });
} // namespace
} // namespace Demo

void RegisterDemoNativeViews() {}
