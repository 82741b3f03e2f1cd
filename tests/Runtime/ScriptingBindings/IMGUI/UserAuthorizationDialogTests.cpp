// The consent dialog on its own: its place on the screen, the answer a too-small screen gets
// at start, its messages and the layout its window function records; and, with the
// capture-consent stand-in asking, a request that waits for the dialog's reply.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/CaptureAuthorization.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Scene/UserAuthorization.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "base/Logging.h"
#include "platform/media/CaptureConsent.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

using InternalCallTests::Raised;

namespace M = MovraEngine;

namespace
{
// Global because the hook has no argument for a destination. DialogScreen clears it on
// construction, so it holds the output of the current screen's scope.
std::string g_DialogLog;

// Appends each message, cut at 511 characters, to one string that the tests search.
int CaptureDialogLog(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_DialogLog += buffer;
    return 0;
}

// A screen of the given size for the test's length, and the consent state as it was.
class DialogScreen
{
public:
    // The initialisers save the installed screen manager and a copy of the consent state before
    // the body replaces both.
    DialogScreen(int32_t width, int32_t height) : m_Previous(GetScreenManagerPtr()), m_State(GetUserAuthorizationDialog())
    {
        m_Screen = new ScreenManagerIPhone;
        SetScreenManager(m_Screen);
        // The destructor does not put this size back, so a test that depends on the screen's size
        // sets its own first.
        GetIPhoneScreenState().currentWidth = width;
        GetIPhoneScreenState().currentHeight = height;
        g_DialogLog.clear();
        SetConsoleOutputHook(CaptureDialogLog);
        s_Kinds = 0;
        s_Replies = 0;
        // Starts as true, so a false seen later can only have come from an answer.
        s_Granted = true;
        // No kind is being asked for and none is granted, whatever an earlier test left behind.
        GetUserAuthorizationDialog().requested = 0;
        GetUserAuthorizationDialog().granted = 0;
    }
    // The previous manager is installed again before this one is deleted, so the global pointer
    // never refers to a freed object.
    ~DialogScreen()
    {
        SetConsoleOutputHook(nullptr);
        SetScreenManager(m_Previous);
        delete m_Screen;
        GetUserAuthorizationDialog() = m_State;
    }
    // Passed to Ask as a plain function pointer, which cannot carry an object; that is why the
    // answer is stored in static members.
    static void Answered(uint32_t kinds, bool granted)
    {
        s_Kinds = kinds;
        s_Granted = granted;
        ++s_Replies;
    }
    static inline uint32_t s_Kinds = 0;
    static inline bool s_Granted = true;
    static inline int s_Replies = 0;

private:
    // Borrowed: put back at the end and not deleted here, while m_Screen is owned.
    ScreenManager* m_Previous;
    ScreenManager* m_Screen = nullptr;
    UserAuthorizationState m_State;
};

// No constructor is called on the new object, so the rectangle is given a defined value here and
// Start is what must place it.
M::UserAuthorizationDialog* NewDialog()
{
    auto* dialog = static_cast<M::UserAuthorizationDialog*>(
        tressel::NewObject(tressel::ClassOf<M::UserAuthorizationDialog>()));
    dialog->windowRect = M::Rect();
    return dialog;
}

// Exact float comparison is fine here because the expected coordinates are whole numbers, which a
// float of this size holds without rounding.
bool RectIs(const M::Rect& rect, float x, float y, float width, float height)
{
    return rect.m_XMin == x && rect.m_YMin == y && rect.m_Width == width && rect.m_Height == height;
}

// A layout event of a GUI pass, as the native layer opens it.
class DialogLayoutPass
{
public:
    DialogLayoutPass()
    {
        // The GUI state is created on first use and left in place, so later passes share it.
        if (!HasGUIState())
            CreateGUIState();
        // The type is set before the event is handed to the GUI state and to BeginOnGUI, which
        // both see it as a layout event.
        m_Event.type = kInputLayout;
        GetGUIState().depth = 1;
        ++GetGUIState().guiCallDepth;
        GetGUIState().SetEvent(&m_Event);
        GetGUIState().clipState.BeginOnGUI(m_Event);
        M::Event* managed = static_cast<M::Event*>(tressel::NewObject(tressel::ClassOf<M::Event>()));
        managed->Construct(reinterpret_cast<intptr_t>(&m_Event));
        // Scripting code reads its current event from here, so the native state and the managed
        // side work on the same record.
        M::Event::s_Current = managed;
    }
    // Undoes the constructor. Both references to the event are cleared because m_Event disappears
    // with this object.
    ~DialogLayoutPass()
    {
        GetGUIState().clipState.EndOnGUI(m_Event);
        GetGUIState().depth = 0;
        --GetGUIState().guiCallDepth;
        GetGUIState().SetEvent(nullptr);
        M::Event::s_Current = nullptr;
    }

private:
    // A member, so the address held by the GUI state stays valid for the whole pass.
    InputEvent m_Event;
};

// The classes of a container's items, in order, "[...]" around containers' own.
std::string Shape(M::GUILayoutItem* item)
{
    if (!tressel::IsInstanceOf(item, tressel::ClassOf<M::GUILayoutContainer>()))
    {
        // A space that stretches in either direction is shown as "fill", a fixed one as "space".
        if (item->IsSpace())
            return item->stretchWidth != 0 || item->stretchHeight != 0 ? "fill" : "space";
        return "item";
    }
    auto* container = static_cast<M::GUILayoutContainer*>(item);
    // Nested containers are written by recursion, with one blank between items: a row of an item,
    // a fixed space and an item reads "row[item space item]".
    std::string text = container->isVertical ? "col[" : "row[";
    for (int32_t k = 0; k < container->ItemCount(); ++k)
        text += (k ? " " : "") + Shape(container->ItemAt(k));
    return text + "]";
}
} // namespace

TEST(UserAuthorizationDialog, AScreenTooSmallIsAnsweredAtStartAndTheWindowStillCentred)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        bool answered;
        float x;
        float y;
    };
    // The window is 385 by 155, and a screen one pixel short in either direction is already too
    // small. Halves round up: (1024 - 385) / 2 = 319.5 gives 320 and (600 - 155) / 2 = 222.5 gives
    // 223. On the 384-wide screen -0.5 gives 0, so the window does not start off the screen.
    const Case cases[] = {
        {384, 600, true, 0.0f, 223.0f},
        {1024, 154, true, 320.0f, 0.0f},
        {385, 155, false, 0.0f, 0.0f},
        {1024, 768, false, 320.0f, 307.0f},
        {1025, 769, false, 320.0f, 307.0f},
    };
    for (const Case& c : cases)
    {
        DialogScreen screen(c.width, c.height);
        // The request has to be pending before Start, which refuses it when the window does not
        // fit.
        UserAuthorizationDialog::Ask(1, &DialogScreen::Answered);
        M::UserAuthorizationDialog* dialog = NewDialog();
        dialog->Start();
        EXPECT_TRUE(RectIs(dialog->windowRect, c.x, c.y, 385.0f, 155.0f)) << c.width << " x " << c.height;
        EXPECT_EQ(DialogScreen::s_Replies, c.answered ? 1 : 0) << c.width << " x " << c.height;
        if (c.answered)
        {
            EXPECT_EQ(DialogScreen::s_Kinds, 1u);
            EXPECT_FALSE(DialogScreen::s_Granted);
            EXPECT_FALSE(HasUserAuthorization(1));
            EXPECT_NE(g_DialogLog.find("too small"), std::string::npos) << g_DialogLog;
        }
        else
        {
            // On a screen that is large enough the request is still open after Start, waiting for
            // a button.
            EXPECT_EQ(GetUserAuthorizationRequestMode(), 1u);
            EXPECT_EQ(g_DialogLog.find("too small"), std::string::npos) << g_DialogLog;
        }
    }
}

TEST(UserAuthorizationDialog, TheMessageNamesWhatIsAsked)
{
    // The argument is a bit mask: 1 is the camera, 2 the microphone and 3 both. The checks for
    // absent words catch a single text used for every mask.
    const std::string camera = tressel::StringToUtf8(M::UserAuthorizationDialog::Message(1));
    const std::string microphone = tressel::StringToUtf8(M::UserAuthorizationDialog::Message(2));
    const std::string both = tressel::StringToUtf8(M::UserAuthorizationDialog::Message(3));
    EXPECT_NE(camera.find("camera"), std::string::npos);
    EXPECT_EQ(camera.find("microphone"), std::string::npos);
    EXPECT_NE(microphone.find("microphone"), std::string::npos);
    EXPECT_EQ(microphone.find("camera"), std::string::npos);
    EXPECT_NE(both.find("camera"), std::string::npos);
    EXPECT_NE(both.find("microphone"), std::string::npos);
    // Masks without a message give null, not an empty string.
    EXPECT_EQ(M::UserAuthorizationDialog::Message(0), nullptr);
    EXPECT_EQ(M::UserAuthorizationDialog::Message(4), nullptr);
}

TEST(UserAuthorizationDialog, TheWindowLaysOutIconAndMessageOverThreeButtonsInOneRow)
{
    DialogScreen screen(1024, 768);
    // Cached layouts are dropped here and again at the end, so this test neither sees nor leaves
    // window layouts of others.
    M::GUILayoutUtility::ClearStates();
    M::UserAuthorizationDialog* dialog = NewDialog();
    // The skin is global, so the current one is kept and put back at the end.
    M::GUISkin* keep = M::GUI::s_Skin;
    M::GUISkin* skin = M::GUISkin::New();
    skin->BuildStyleCache();
    // Both modes must produce the same layout; only the message differs between them.
    for (uint32_t mode : {3u, 1u})
    {
        GetUserAuthorizationDialog().requested = mode;
        // Each mode gets its own layout event, closed at the end of the iteration.
        DialogLayoutPass pass;
        // An empty result means nothing was raised; otherwise the failure prints the exception's
        // text.
        EXPECT_EQ(Raised([&] {
            M::GUI::s_Skin = skin;
            M::GUILayoutUtility::BeginWindowLayout(0, M::GUIStyle::get_none(), nullptr);
            dialog->DrawWindow(0);
        }), "");
        // Fill spaces around the box row and the button row; in the button row a fill space
        // after the first button and a 5-pixel space before the last.
        EXPECT_EQ(Shape(M::GUILayoutUtility::TopContainer()),
                  "col[fill row[fill col[fill item fill] fill col[fill item fill] fill] fill "
                  "row[item fill item space item] fill]")
            << mode;
    }
    // Another mode stops after opening the message column.
    GetUserAuthorizationDialog().requested = 4;
    {
        DialogLayoutPass pass;
        EXPECT_EQ(Raised([&] {
            M::GUI::s_Skin = skin;
            M::GUILayoutUtility::BeginWindowLayout(0, M::GUIStyle::get_none(), nullptr);
            dialog->DrawWindow(0);
        }), "");
        // Drawing stops midway in this mode, so the outermost container is taken directly from the
        // active state and not through TopContainer. Only the leading fill space is among its
        // items.
        auto* top = static_cast<M::GUILayoutContainer*>(
            static_cast<M::GUILayoutState*>(M::GUILayoutUtility::activeState)->topContainer);
        EXPECT_EQ(Shape(top), "col[fill]");
    }
    M::GUI::s_Skin = keep;
    M::GUILayoutUtility::ClearStates();
}

TEST(UserAuthorizationDialog, InAskModeARequestWaitsForTheDialogsReplyWhichCompletesIt)
{
    for (bool allow : {true, false})
    {
        DialogScreen screen(1024, 768);
        // Both kinds start as granted, so the false answer below shows that an earlier grant does
        // not count once the consent is installed in ask mode.
        GetUserAuthorizationDialog().granted = 3;
        EngineBindings::InstallCaptureConsent(true);
        EXPECT_FALSE(HasUserAuthorization(1));
        AsyncOperation* operation = ApplicationImpl::RequestUserAuthorization(1);
        ASSERT_NE(operation, nullptr);
        EXPECT_FALSE(operation->IsDone());
        // The dialog is what the request waits on.
        EXPECT_EQ(GetUserAuthorizationRequestMode(), 1u);
        // The reply clears the pending mode and records the consent status; whether the operation
        // is done is checked after the platform event.
        UserAuthorizationDialog::Reply(allow, false);
        EXPECT_EQ(GetUserAuthorizationRequestMode(), 0u);
        EXPECT_EQ(CaptureConsent::GetStatus(1), allow ? CaptureConsent::kAuthorized : CaptureConsent::kDenied);
        // The pending platform event finishes the operation on the main thread.
        CaptureAuthorizationFinished();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(HasUserAuthorization(1), allow);
        // Gives up the reference that the request handed to the test.
        operation->Release();
        // The consent and its hooks are global, so they are reset for the next round and for later
        // tests.
        CaptureConsent::Reset(false);
        SetCaptureAuthorizationHooks({});
    }
}

// The player's start-up outside ask mode: the stand-in answers, a request completes at once
// with the camera and the microphone authorised and no dialog shown.
TEST(UserAuthorizationDialog, OutsideAskModeTheConsentAnswersARequestAtOnce)
{
    DialogScreen screen(1024, 768);
    EngineBindings::InstallCaptureConsent(false);
    // Fatal checks, because the status hook is called directly further down and a null one would
    // crash the test.
    ASSERT_NE(GetCaptureAuthorizationHooks().status, nullptr);
    ASSERT_NE(GetCaptureAuthorizationHooks().requestAccess, nullptr);
    AsyncOperation* operation = ApplicationImpl::RequestUserAuthorization(kCaptureCamera | kCaptureMicrophone);
    ASSERT_NE(operation, nullptr);
    // Done as soon as the request returns: no reply and no CaptureAuthorizationFinished call is
    // needed, unlike in ask mode.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(GetUserAuthorizationRequestMode(), 0u);
    // The request combined both kinds in one mask, but the status is asked for one kind at a time.
    for (uint32_t kind : {kCaptureCamera, kCaptureMicrophone})
        EXPECT_EQ(GetCaptureAuthorizationHooks().status(kind), CaptureConsent::kAuthorized) << kind;
    operation->Release();
    SetCaptureAuthorizationHooks({});
}
