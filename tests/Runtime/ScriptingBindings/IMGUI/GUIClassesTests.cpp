// The managed M::GUI classes over their registered bodies, as game scripts use them: handles
// of styles, states and offsets, events, temporary contents, skins and the pass protocol.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "base/Logging.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

using InternalCallTests::Call;
using InternalCallTests::Raised;
namespace M = MovraEngine;

namespace
{
// Uses the managed GUI classes directly and compares what they return with the native records, the
// shared GUI state or the captured log text. A style's record is read through NativeOf.
// GUIPassScope opens a pass by making one event current on both the native and the managed side,
// and inside it BeginGUI and EndGUI select and restore the layout state. Window functions are
// delegates made from methods of script classes registered here. Much of the state is shared
// between tests, so a replaced renderer, the console hook and the window list are put back or
// removed after use.
const char kGUIGetRef[] = "NullReferenceException: GetRef";

// A class derived from the exit signal: not recognised, the match is by exact class.
struct DerivedExitSignal : M::GUIExitSignal
{
};
// Registered with the signal as its parent, so ClassOf gives a class that inherits from the signal
// but is not equal to it.
tressel::ClassDef<DerivedExitSignal, M::GUIExitSignal> s_DerivedExitSignal("MovraEngine.dll", "GUITests",
                                                                        "DerivedExitSignal");

// A window function: records the skin and layout state it runs under.
struct WindowScript : tressel::Object
{
    // The function is static and has no instance to store results in, so they go to static fields.
    // Tests set this one to -1 before a run, which then means "not called".
    static inline int32_t s_CalledWith = -1;
    static inline M::GUISkin* s_Skin = nullptr;
    static inline M::GUILayoutState* s_State = nullptr;
    // The skin has to be read during the call, because CallWindowDelegate puts the former skin
    // back before it returns.
    static void DrawWindow(int32_t id)
    {
        s_CalledWith = id;
        s_Skin = M::GUI::s_Skin;
        s_State = M::GUILayoutUtility::activeState;
    }
};
tressel::ClassDef<WindowScript> s_WindowScript("MovraEngine.dll", "GUITests", "WindowScript",
                                               [](tressel::ClassBuilder<WindowScript>& c) {
    // NewWindowFunction finds the method by this name and its one argument, so both must stay in
    // step with the lookup.
    c.Method<&WindowScript::DrawWindow>("DrawWindow");
});

// The method is static, so the delegate is made with a null target. Each call gives a new delegate
// for the same method.
M::GUI::WindowFunction* NewWindowFunction()
{
    const tressel::Method* method = tressel::FindMethod(tressel::ClassOf<WindowScript>(), "DrawWindow", 1).method;
    return static_cast<M::GUI::WindowFunction*>(
        tressel::CreateDelegate(tressel::ClassOf<M::GUI::WindowFunction>(), nullptr, method));
}

// Window functions that leave by an exception: the pass's exit signal, or a failure.
struct RaisingWindowScript : tressel::Object
{
    static void ExitWindow(int32_t) { tressel::RaiseExceptionOfClass(tressel::ClassOf<M::GUIExitSignal>(), "exit"); }
    static void FailWindow(int32_t) { tressel::RaiseArgumentException("the window failed"); }
};
tressel::ClassDef<RaisingWindowScript> s_RaisingWindowScript("MovraEngine.dll", "GUITests", "RaisingWindowScript",
                                                             [](tressel::ClassBuilder<RaisingWindowScript>& c) {
    c.Method<&RaisingWindowScript::ExitWindow>("ExitWindow");
    c.Method<&RaisingWindowScript::FailWindow>("FailWindow");
});

// The name must be ExitWindow or FailWindow, the two methods registered above with one argument
// each.
M::GUI::WindowFunction* NewRaisingWindowFunction(const char* name)
{
    const tressel::Method* method = tressel::FindMethod(tressel::ClassOf<RaisingWindowScript>(), name, 1).method;
    return static_cast<M::GUI::WindowFunction*>(
        tressel::CreateDelegate(tressel::ClassOf<M::GUI::WindowFunction>(), nullptr, method));
}

// Grows with each captured message until a test clears it, so tests clear it just before they set
// the hook.
std::string g_SkinWarnings;

// Messages are joined without separators and each is cut at 511 characters, so tests search the
// text for a part instead of comparing the whole.
int CaptureSkinWarning(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_SkinWarnings += buffer;
    return 0;
}

// Allocates the object without constructing it. The caller then runs the Construct overload it
// needs, as the copy and null-source checks do.
template <class T>
T* NewManaged()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

tressel::String* Text(const char* text) { return tressel::NewString(text); }
std::string Utf8(tressel::String* text) { return tressel::StringToUtf8(text); }

// Gives the style's live record, not a copy, so it shows changes made through the managed setters.
// It needs a style that has not been cleaned up. Tests that set a native field directly cast the
// const away.
const ::GUIStyle& NativeOf(M::GUIStyle* style) { return *static_cast<const ::GUIStyle*>(style->nativeStyle); }

// A M::GUI pass as the native layer opens it: the call depth raised and an event current.
class GUIPassScope
{
public:
    // Sets up the native side first and then wraps the same event for the managed side. A scope
    // belongs around calls such as get_skin, which raise when no pass is running.
    explicit GUIPassScope(int32_t type)
    {
        // The state is made on first need and is not destroyed by the scope, so later tests find
        // it again.
        if (!HasGUIState())
            CreateGUIState();
        m_Event.type = type;
        GetGUIState().depth = 1;
        // This count, not the depth above, tells the GUI calls that a pass is running. It is
        // raised and lowered by one, so it stays balanced with calls opened inside the scope.
        ++GetGUIState().guiCallDepth;
        GetGUIState().SetEvent(&m_Event);
        // The root clip, as the manager opens it for every pass: whether the pointer is inside
        // it decides how pointer events read.
        GetGUIState().clipState.BeginOnGUI(m_Event);
        m_Managed = NewManaged<M::Event>();
        // Wraps the address of m_Event without copying it. A type changed through the managed
        // event is thus seen by the native state as well.
        m_Managed->Construct(reinterpret_cast<intptr_t>(&m_Event));
        M::Event::s_Current = m_Managed;
    }
    // Closes the clip while the event still exists, then removes the event from both sides.
    // Without that, the native state and s_Current would keep pointing into a scope that is gone.
    ~GUIPassScope()
    {
        GetGUIState().clipState.EndOnGUI(m_Event);
        GetGUIState().depth = 0;
        --GetGUIState().guiCallDepth;
        GetGUIState().SetEvent(nullptr);
        M::Event::s_Current = nullptr;
    }
    // The native state and the managed event both hold this member's address, so it must live as
    // long as the pass.
    InputEvent m_Event;
    M::Event* m_Managed;
};
} // namespace

TEST(GUIClasses, EveryCallHasABody)
{
    // The names carry their class but not the namespace; "GUI::set_changed" is looked up as
    // "MovraEngine.GUI::set_changed".
    const char* const names[] = {
        "GUI::INTERNAL_set_backgroundColor", "GUI::INTERNAL_set_contentColor", "GUI::set_changed",
        "GUI::INTERNAL_CALL_DoLabel", "GUI::INTERNAL_CALL_DoButton", "GUI::INTERNAL_CALL_DoWindow",
        "GUILayoutUtility::Internal_GetWindowRect", "GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
        "GUIUtility::GetControlID", "GUIUtility::get_systemCopyBuffer", "GUIUtility::set_systemCopyBuffer",
        "GUIUtility::Internal_GetDefaultSkin", "GUIUtility::Internal_ExitGUI", "GUIUtility::Internal_GetGUIDepth",
        "GUIStyleState::Init", "GUIStyleState::Cleanup", "GUIStyleState::SetBackgroundInternal",
        "GUIStyleState::GetBackgroundInternal", "GUIStyleState::INTERNAL_set_textColor", "RectOffset::Init",
        "RectOffset::Cleanup", "RectOffset::get_left", "RectOffset::set_left", "RectOffset::get_right",
        "RectOffset::set_right", "RectOffset::get_top", "RectOffset::set_top", "RectOffset::get_bottom",
        "RectOffset::set_bottom", "RectOffset::get_horizontal", "RectOffset::get_vertical",
        "RectOffset::INTERNAL_CALL_Remove", "GUIStyle::Init", "GUIStyle::Cleanup", "GUIStyle::get_name",
        "GUIStyle::set_name", "GUIStyle::GetStyleStatePtr", "GUIStyle::GetRectOffsetPtr",
        "GUIStyle::get_imagePosition", "GUIStyle::set_alignment", "GUIStyle::get_wordWrap", "GUIStyle::set_wordWrap",
        "GUIStyle::INTERNAL_set_contentOffset", "GUIStyle::get_fixedWidth", "GUIStyle::get_fixedHeight",
        "GUIStyle::get_stretchWidth", "GUIStyle::set_stretchWidth", "GUIStyle::get_stretchHeight",
        "GUIStyle::set_stretchHeight", "GUIStyle::SetFontInternal", "GUIStyle::GetFontInternal",
        "GUIStyle::get_fontSize", "GUIStyle::set_fontSize", "GUIStyle::get_fontStyle", "GUIStyle::set_fontStyle",
        "GUIStyle::Internal_GetLineHeight", "GUIStyle::INTERNAL_CALL_Internal_Draw2", "GUIStyle::SetDefaultFont",
        "GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", "GUIStyle::Internal_CalcSize",
        "GUIStyle::Internal_CalcHeight", "GUIStyle::Internal_CalcMinMaxWidth"};
    for (const char* name : names)
        EXPECT_TRUE(InternalCallHasBody((std::string("MovraEngine.") + name).c_str())) << name;
}

TEST(GUIClasses, ANewStyleHasItsDefaultsAndStateViewThreeIsTheFocusedBlock)
{
    M::GUIStyle* style = M::GUIStyle::New();
    // These defaults come from the native record made by New: rich text and stretched width are
    // on, word wrap and stretched height are off.
    EXPECT_FALSE(style->get_wordWrap());
    EXPECT_TRUE(NativeOf(style).m_RichText);
    EXPECT_TRUE(style->get_stretchWidth());
    EXPECT_FALSE(style->get_stretchHeight());

    // Views are made once and write into the style's own record.
    EXPECT_EQ(style->get_focused(), style->get_focused());
    // Four different components would show a swapped channel. The normal state must keep its
    // opaque black, which shows that the view writes to the focused block alone.
    style->get_focused()->set_textColor(M::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(NativeOf(style).m_Focused.textColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(NativeOf(style).m_Normal.textColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    style->get_padding()->set_left(6);
    EXPECT_EQ(NativeOf(style).m_Padding.left, 6);
    style->get_margin()->set_bottom(2);
    EXPECT_EQ(NativeOf(style).m_Margin.bottom, 2);

    style->set_name(Text("Tap"));
    EXPECT_EQ(Utf8(style->get_name()), "Tap");
    EXPECT_EQ(Utf8(style->ToString()), "GUIStyle \"Tap\"");
}

TEST(GUIClasses, StateAndOffsetIndicesOutsideTheRecordRaise)
{
    M::GUIStyle* style = M::GUIStyle::New();
    struct Case
    {
        const char* call;
        int32_t index;
        bool raises;
    };
    // The accepted indices are 0 to 7 for states and 0 to 3 for offsets. Each range is tried at
    // its last index, one past it and at -1.
    const Case cases[] = {{"MovraEngine.GUIStyle::GetStyleStatePtr", 0, false},
                          {"MovraEngine.GUIStyle::GetStyleStatePtr", 7, false},
                          {"MovraEngine.GUIStyle::GetStyleStatePtr", 8, true},
                          {"MovraEngine.GUIStyle::GetStyleStatePtr", -1, true},
                          {"MovraEngine.GUIStyle::GetRectOffsetPtr", 3, false},
                          {"MovraEngine.GUIStyle::GetRectOffsetPtr", 4, true},
                          {"MovraEngine.GUIStyle::GetRectOffsetPtr", -1, true}};
    for (const Case& c : cases)
    {
        const std::string raised = Raised([&] { Call<intptr_t>(c.call, static_cast<tressel::Object*>(style), c.index); });
        // rfind with start position 0 matches only at the beginning, so the exception's class is
        // fixed while its message may vary.
        if (c.raises)
            EXPECT_EQ(raised.rfind("IndexOutOfRangeException", 0), 0u) << c.call << " " << c.index << ": " << raised;
        else
            EXPECT_EQ(raised, "") << c.call << " " << c.index;
    }
}

TEST(GUIClasses, CleanupClearsTheHandleAndLaterMembersRaiseGetRef)
{
    M::GUIStyle* style = M::GUIStyle::New();
    Call<void>("MovraEngine.GUIStyle::Cleanup", static_cast<tressel::Object*>(style));
    // The cleared pointer makes a second Cleanup harmless and lets later members raise instead of
    // reading freed memory.
    EXPECT_EQ(style->nativeStyle, nullptr);
    Call<void>("MovraEngine.GUIStyle::Cleanup", static_cast<tressel::Object*>(style)); // nothing left to free
    EXPECT_EQ(Raised([&] { style->get_fontSize(); }), kGUIGetRef);
    // Statics handed a style address of 0.
    EXPECT_EQ(Raised([&] { style->get_lineHeight(); }), kGUIGetRef);
    EXPECT_EQ(Raised([&] { style->CalcSize(M::GUIContent::New()); }), kGUIGetRef);

    M::RectOffset* offset = M::RectOffset::New(1, 2, 3, 4);
    Call<void>("MovraEngine.RectOffset::Cleanup", static_cast<tressel::Object*>(offset));
    Call<void>("MovraEngine.RectOffset::Cleanup", static_cast<tressel::Object*>(offset));
    EXPECT_EQ(Raised([&] { offset->get_left(); }), kGUIGetRef);

    M::GUIStyleState* state = NewManaged<M::GUIStyleState>();
    // Construct without arguments gives the state a record of its own, unlike a view taken from a
    // style, so Cleanup has something to free here.
    state->Construct();
    Call<void>("MovraEngine.GUIStyleState::Cleanup", static_cast<tressel::Object*>(state));
    EXPECT_EQ(Raised([&] { state->set_textColor(M::Color()); }), kGUIGetRef);
    // Here the object itself is null, not just its pointer; the guard gives the same exception.
    EXPECT_EQ(Raised([&] { Call<void>("MovraEngine.RectOffset::Init", static_cast<tressel::Object*>(nullptr)); }),
              kGUIGetRef);
}

TEST(GUIClasses, RectOffsetSumsAndRemoves)
{
    // The arguments are left, right, top and bottom, so horizontal is 1 + 2 = 3 and vertical is 3
    // + 4 = 7.
    M::RectOffset* offset = M::RectOffset::New(1, 2, 3, 4);
    EXPECT_EQ(offset->get_horizontal(), 3);
    EXPECT_EQ(offset->get_vertical(), 7);
    // Remove shrinks the rectangle on each side: x becomes 0 + 1, y 0 + 3, the width 10 - 3 = 7
    // and the height 10 - 7 = 3.
    const M::Rect removed = offset->Remove(M::Rect(0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_EQ(removed.m_XMin, 1.0f);
    EXPECT_EQ(removed.m_YMin, 3.0f);
    EXPECT_EQ(removed.m_Width, 7.0f);
    EXPECT_EQ(removed.m_Height, 3.0f);
    // A rectangle that is not square shows that the two sums are not mixed up: 100 - (2 + 3) = 95
    // and 50 - (4 + 5) = 41.
    M::RectOffset* other = M::RectOffset::New(2, 3, 4, 5);
    const M::Rect second = other->Remove(M::Rect(0.0f, 0.0f, 100.0f, 50.0f));
    EXPECT_EQ(second.m_XMin, 2.0f);
    EXPECT_EQ(second.m_YMin, 4.0f);
    EXPECT_EQ(second.m_Width, 95.0f);
    EXPECT_EQ(second.m_Height, 41.0f);
    EXPECT_EQ(Utf8(offset->ToString()), "RectOffset left 1, right 2, top 3, bottom 4");
}

TEST(GUIClasses, LineHeightRoundsHalvesToEven)
{
    GUIStyleRenderer saved = GetGUIStyleRenderer();
    GUIStyleRenderer renderer = saved;
    // The renderer takes plain functions, so the lambda can capture nothing and reads the spacing
    // from a static.
    static float s_Spacing = 0.0f;
    renderer.lineSpacing = [](int32_t, int) { return s_Spacing; };
    SetGUIStyleRenderer(renderer);
    M::GUIStyle* style = M::GUIStyle::New();
    // 12.5 goes to 12 and 13.5 to 14, each to the even neighbour. Rounding halves up would give 13
    // for the first; 12.4 is an ordinary case.
    for (auto [spacing, expected] : {std::pair{12.5f, 12.0f}, std::pair{13.5f, 14.0f}, std::pair{12.4f, 12.0f}})
    {
        s_Spacing = spacing;
        EXPECT_EQ(style->get_lineHeight(), expected) << spacing;
    }
    // The renderer is shared by the process, so the stub must go before other styles are measured.
    SetGUIStyleRenderer(saved);
    // Height depends on width only for wrapping styles without a fixed height or image-only placement.
    EXPECT_FALSE(style->IsHeightWidthDependent());
    style->set_wordWrap(true);
    EXPECT_TRUE(style->IsHeightWidthDependent());
    const_cast<::GUIStyle&>(NativeOf(style)).m_ImagePosition = kImageOnly;
    EXPECT_FALSE(style->IsHeightWidthDependent());
    // The image position is put back first, so that the fixed height alone turns the dependence
    // off in the last check.
    const_cast<::GUIStyle&>(NativeOf(style)).m_ImagePosition = kImageLeft;
    const_cast<::GUIStyle&>(NativeOf(style)).m_FixedHeight = 20.0f;
    EXPECT_FALSE(style->IsHeightWidthDependent());
}

TEST(GUIClasses, ANewEventIsIgnoreAndModifiersSetSingleBits)
{
    M::Event* event = M::Event::New();
    EXPECT_EQ(event->get_rawType(), M::kEventIgnore);
    EXPECT_FALSE(event->get_isKey());
    EXPECT_FALSE(event->get_isMouse());
    EXPECT_EQ(Utf8(event->get_commandName()), "");
    // 1 | 64 is 65. Setting numeric adds bit 16 and gives 81, and clearing it gives 65 again, with
    // the other two bits untouched.
    event->set_modifiers(1 | 64);
    event->set_numeric(true);
    EXPECT_EQ(event->get_modifiers(), 1 | 16 | 64);
    event->set_numeric(false);
    EXPECT_EQ(event->get_modifiers(), 1 | 64);
    EXPECT_TRUE(event->get_functionKey());
    // Setting the name through the managed event leaves it as it was: it still reads back empty.
    event->set_commandName(Text("Copy"));
    EXPECT_EQ(Utf8(event->get_commandName()), "");
    event->Use();
    EXPECT_EQ(event->get_rawType(), M::kEventUsed);
    // The managed constructor answers a null source with an ArgumentException, where the InitCopy
    // body itself raises GetRef.
    EXPECT_EQ(Raised([] {
        M::Event* copy = NewManaged<M::Event>();
        copy->Construct(static_cast<M::Event*>(nullptr));
    }).rfind("ArgumentException", 0), 0u);
}

// The table takes values on both sides of each limit. Type -1 also counts as a mouse kind, so the
// mouse test does not start at zero, while 6 and 11 are neither kind.
TEST(GUIClasses, EventKindsAreMouseBelowFourAndKeyForFourAndFive)
{
    const struct
    {
        int32_t type;
        bool mouse;
        bool key;
    } kCases[] = {
        // Mouse down and up outside the GUI clip read back as ignored, so the table keeps to
        // move and drag.
        {-1, true, false}, {2, true, false}, {3, true, false}, {4, false, true},
        {5, false, true},  {6, false, false}, {11, false, false},
    };
    M::Event* event = M::Event::New();
    for (const auto& c : kCases)
    {
        event->set_type(c.type);
        EXPECT_EQ(event->get_isMouse(), c.mouse) << c.type;
        EXPECT_EQ(event->get_isKey(), c.key) << c.type;
    }
}

TEST(GUIClasses, EventEqualityAndHash)
{
    // The pass opens the root clip. Without it the mouse-down events made below could read back as
    // ignored and would no longer compare as mouse events.
    GUIPassScope pass(M::kEventLayout);
    auto mouse = [](float x, float y) {
        M::Event* event = M::Event::New();
        event->set_type(M::kEventMouseDown);
        event->set_mousePosition(M::Vector2(x, y));
        return event;
    };
    // Near 10 this is the next float up, so the comparison must be approximate; a difference of
    // 0.1 is beyond its tolerance.
    EXPECT_TRUE(mouse(10.0f, 10.0f)->Equals(mouse(10.000001f, 10.0f)));
    EXPECT_FALSE(mouse(10.0f, 10.0f)->Equals(mouse(10.1f, 10.0f)));
    M::Event* shifted = mouse(10.0f, 10.0f);
    // Type and position still match here, so the modifier alone makes the two events unequal.
    shifted->set_shift(true);
    EXPECT_FALSE(mouse(10.0f, 10.0f)->Equals(shifted));

    M::Event* repaint = M::Event::New();
    repaint->set_type(M::kEventRepaint);
    M::Event* copy = NewManaged<M::Event>();
    copy->Construct(repaint);
    // A repaint equals itself but not an exact copy, so for this kind the contents do not count.
    EXPECT_FALSE(repaint->Equals(copy));
    EXPECT_TRUE(repaint->Equals(repaint));
    // An object of another class gives false and does not raise.
    EXPECT_FALSE(repaint->Equals(Text("Repaint")));

    M::Event* key = M::Event::New();
    key->set_type(M::kEventKeyDown);
    // Only the low 16 bits are stored, so 0x10000 + 97 is kept as 97. That is why this event
    // equals the one made below with plain 97.
    key->set_keyCode(0x10000 + 97);
    key->set_modifiers(2);
    // The product is taken first and the modifiers are then combined by bits: 97 * 37 = 3589, and
    // 3589 | 2 = 3591.
    EXPECT_EQ(key->GetHashCode(), 97 * 37 | 2);
    M::Event* other = M::Event::New();
    other->set_type(M::kEventKeyDown);
    other->set_keyCode(97);
    other->set_modifiers(2);
    EXPECT_TRUE(key->Equals(other));
    // A fresh event has type ignore and no modifiers, and still hashes to 37, not 0.
    EXPECT_EQ(M::Event::New()->GetHashCode(), 37);

    // The text form by kind, key codes and modifiers by name.
    EXPECT_EQ(Utf8(mouse(10.0f, 12.5f)->ToString()), "mouse down at (10.0, 12.5), modifiers None");
    EXPECT_EQ(Utf8(key->ToString()), "key down, key A, modifiers Control");
    // With a character set, its number is added before the key: 97 for 'a'. Without one that part
    // is left out, as in the check above.
    key->set_character(u'a');
    EXPECT_EQ(Utf8(key->ToString()), "key down, character 97, key A, modifiers Control");
    EXPECT_EQ(Utf8(repaint->ToString()), "repaint");
    struct KeyText
    {
        int32_t keyCode;
        int32_t modifiers;
        const char* text;
    };
    // Modifier names come in rising bit order, whatever the order in the expression: 64 | 1 prints
    // Shift before FunctionKey. A bit or key code without a name is printed as its number, as 128
    // and 9999 show.
    const KeyText keyTexts[] = {
        {273, 64 | 1, "key down, key UpArrow, modifiers Shift, FunctionKey"},
        {282, 0, "key down, key F1, modifiers None"},
        {296, 8, "key down, key F15, modifiers Command"},
        {48, 4, "key down, key Alpha0, modifiers Alt"},
        {265, 16 | 32, "key down, key Keypad9, modifiers Numeric, CapsLock"},
        {268, 0, "key down, key KeypadMultiply, modifiers None"},
        {27, 2 | 128, "key down, key Escape, modifiers Control, 128"},
        {9999, 0, "key down, key 9999, modifiers None"},
    };
    // One event serves the whole table, so each row must set both the key and the modifiers or it
    // would inherit them from the row before.
    M::Event* named = M::Event::New();
    named->set_type(M::kEventKeyDown);
    for (const KeyText& k : keyTexts)
    {
        named->set_keyCode(k.keyCode);
        named->set_modifiers(k.modifiers);
        EXPECT_EQ(Utf8(named->ToString()), k.text);
    }
}

TEST(GUIClasses, TemporaryContentsAreSharedAndCleared)
{
    // TempText returns one shared object and overwrites its text, so the first result reads "b"
    // after the second call. A caller that needs the text for longer must copy the content.
    M::GUIContent* first = M::GUIContent::TempText(Text("a"));
    M::GUIContent* second = M::GUIContent::TempText(Text("b"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(Utf8(second->get_text()), "b");
    M::GUIContent::ClearTempCache();
    // Clearing leaves the text null, while the none content holds an empty string.
    EXPECT_EQ(first->get_text(), nullptr);
    EXPECT_EQ(Utf8(M::GUIContent::get_none()->get_text()), "");

    M::GUIContent* source = M::GUIContent::New();
    source->set_text(Text("x"));
    source->m_Image = reinterpret_cast<M::Texture*>(source); // any reference: copied as it is
    M::GUIContent* copy = NewManaged<M::GUIContent>();
    copy->Construct(source);
    // The copy is shallow: it shares the image and the text object with its source.
    EXPECT_EQ(copy->m_Image, source->m_Image);
    EXPECT_EQ(copy->get_text(), source->get_text());
    // A null source ends in a plain null reference with an empty message, not in the
    // ArgumentException that Event gives.
    EXPECT_EQ(Raised([] { NewManaged<M::GUIContent>()->Construct(static_cast<M::GUIContent*>(nullptr)); }),
              "NullReferenceException: ");
}

// A null content warns with the way out and is measured (and drawn) as empty content.
TEST(GUIClasses, ANullContentWarnsAndCountsAsEmpty)
{
    GUIPassScope pass(M::kEventLayout);
    M::GUIStyle* style = M::GUIStyle::New();
    const_cast<::GUIStyle&>(NativeOf(style)).m_Padding = ::RectOffset{3, 4, 5, 6};
    const intptr_t native = reinterpret_cast<intptr_t>(style->nativeStyle);
    // Measures the none content first, as the reference for the null content below. Starting at -1
    // shows that the body wrote both parts.
    Vector2f empty(-1.0f, -1.0f);
    Call<void>("MovraEngine.GUIStyle::Internal_CalcSize", native,
               static_cast<ScriptingObjectPtr>(M::GUIContent::get_none()), &empty);
    g_SkinWarnings.clear();
    SetConsoleOutputHook(CaptureSkinWarning);
    Vector2f size(-1.0f, -1.0f);
    const std::string raised = Raised([&] {
        Call<void>("MovraEngine.GUIStyle::Internal_CalcSize", native, static_cast<ScriptingObjectPtr>(nullptr), &size);
    });
    // The hook is removed before the checks, so their own failure output does not land in the
    // captured text.
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(raised, "");
    EXPECT_NE(g_SkinWarnings.find("GUIContent is null. Use GUIContent.none."), std::string::npos) << g_SkinWarnings;
    EXPECT_EQ(size.x, empty.x);
    EXPECT_EQ(size.y, empty.y);
    // Empty content is as wide as the padding alone: 3 + 4 = 7.
    EXPECT_EQ(size.x, 7.0f);
}

TEST(GUIClasses, EndGUIRunsLayoutOnlyInLayoutEventsAndAlwaysEndsThePass)
{
    struct Case
    {
        int32_t eventType;
        int32_t layoutType;
    };
    // Layout events run with layout types 1 to 3 and repaints with 1 and 2. The end of the pass
    // must look the same in each case.
    for (const Case& c : {Case{M::kEventLayout, 1}, Case{M::kEventLayout, 2}, Case{M::kEventLayout, 3},
                          Case{M::kEventRepaint, 1}, Case{M::kEventRepaint, 2}})
    {
        GUIPassScope pass(c.eventType);
        // Selects the layout state of owner 4242. This is the state that EndGUI has to bring back
        // after the window's state was selected.
        ASSERT_EQ(Raised([] { M::GUIUtility::BeginGUI(0, 4242, 1); }), "");
        EXPECT_EQ(M::GUILayoutUtility::activeState->ownerID, 4242);
        M::GUILayoutUtility::SelectLayoutState(7, true); // a window's state, as a window function leaves it
        M::GUIContent::TempText(Text("temporary"));
        M::GUIUtility::EndGUI(c.layoutType);
        // The owner's state is active again, although state 7 was selected last.
        EXPECT_EQ(M::GUILayoutUtility::activeState->ownerID, 4242) << c.eventType << " " << c.layoutType;
        EXPECT_FALSE(M::GUILayoutUtility::activeState->isWindow);
        EXPECT_EQ(M::GUIContent::tempText->get_text(), nullptr);
    }
    // The same owner keeps its one state.
    const int32_t states = M::GUILayoutUtility::StateCount();
    {
        GUIPassScope pass(M::kEventRepaint);
        M::GUIUtility::BeginGUI(0, 4242, 1);
        M::GUIUtility::EndGUI(1);
    }
    // A second pass with the same owner finds its stored state and adds none.
    EXPECT_EQ(M::GUILayoutUtility::StateCount(), states);
}

TEST(GUIClasses, TheLayoutUtilityReachesContainersAndWindowsByItsOwnNames)
{
    tressel::Class* utility = tressel::ClassOf<M::GUILayoutUtility>();
    // The last two rows must not be found: without the Internal_ prefix there is no such method on
    // the utility.
    const struct
    {
        const char* name;
        int arguments;
        bool present;
    } kMembers[] = {
        {"CreateContainerOfType", 1, true}, {"BeginContainer", 3, true},   {"EndContainer", 0, true},
        {"Internal_GetWindowRect", 1, true}, {"Internal_MoveWindow", 2, true}, {"SelectLayoutState", 2, true},
        {"GetWindowRect", 1, false},         {"MoveWindow", 2, false},
    };
    for (const auto& m : kMembers)
        EXPECT_EQ(tressel::FindMethod(utility, m.name, m.arguments).method != nullptr, m.present) << m.name;

    const tressel::Method* create = tressel::FindMethod(utility, "CreateContainerOfType", 1).method;
    ASSERT_NE(create, nullptr);
    // The type is passed as a managed type object and the result is of exactly that class.
    // GUIStyle is not a layout container, so the same call refuses it with an ArgumentException.
    tressel::Object* made = tressel::Call(create, nullptr, M::TypeOfClass<M::GUILayoutContainer>());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tressel::ObjectClass(made), tressel::ClassOf<M::GUILayoutContainer>());
    EXPECT_EQ(Raised([&] { tressel::Call(create, nullptr, M::TypeOfClass<M::GUIStyle>()); }).rfind("ArgumentException", 0),
              0u);

    const tressel::Method* select = tressel::FindMethod(utility, "SelectLayoutState", 2).method;
    ASSERT_NE(select, nullptr);
    tressel::Object* state = tressel::Call(select, nullptr, int32_t{31337}, true);
    ASSERT_NE(state, nullptr);
    // The stored state comes back; the active state is another object with its references.
    auto* active = M::GUILayoutUtility::activeState;
    ASSERT_NE(active, nullptr);
    EXPECT_NE(state, active);
    // The two state objects differ but share the container, so what is laid out through the active
    // state also reaches the stored one.
    EXPECT_EQ(active->topContainer, static_cast<M::GUILayoutState*>(state)->topContainer);
    EXPECT_EQ(tressel::Call(select, nullptr, int32_t{31337}, true), state) << "the stored state again";
    // The stores are static; without this, state 31337 would stay behind for later tests.
    M::GUILayoutUtility::ClearStates();
}

TEST(GUIClasses, TheLayoutStoresHoldWhatTheLayoutPassPutsThere)
{
    tressel::Class* utility = tressel::ClassOf<M::GUILayoutUtility>();
    // Returns the address of the static variable, not its value, so reading through it later shows
    // what the field holds by then.
    const auto staticField = [&](const char* name) -> void* {
        for (const tressel::Field& field : utility->fields)
            if (field.name == name && (field.attributes & tressel::kFieldStatic) != 0)
                return field.staticAddress;
        return nullptr;
    };
    void* layouts = staticField("storedLayouts");
    void* windows = staticField("storedWindows");
    void* activeField = staticField("activeState");
    void* placeholder = staticField("placeholderRect");
    ASSERT_NE(layouts, nullptr);
    ASSERT_NE(windows, nullptr);
    ASSERT_NE(activeField, nullptr);
    ASSERT_NE(placeholder, nullptr);
    // Searches by the unboxed integer key and returns the state stored under it. A table that does
    // not exist yet and an unknown identifier both give null.
    const auto stored = [](void* field, int32_t id) -> M::GUILayoutState* {
        tressel::Hashtable* table = *static_cast<tressel::Hashtable**>(field);
        if (table == nullptr)
            return nullptr;
        for (int32_t i = 0; i < table->get_Count(); ++i)
            if (*static_cast<int32_t*>(tressel::Unbox(table->KeyAt(i))) == id)
                return static_cast<M::GUILayoutState*>(table->ValueAt(i));
        return nullptr;
    };
    // Reads the field again on each call, because the steps below change which references are
    // active.
    const auto active = [&] { return *static_cast<M::GUILayoutState**>(activeField); };
    // The active state is a separate object, so it is matched with a stored one by its three
    // container references, not by its own address.
    const auto sharesReferences = [&](M::GUILayoutState* state) {
        return active()->topContainer == state->topContainer && active()->containerStack == state->containerStack &&
               active()->windowsContainer == state->windowsContainer;
    };

    // Starts with empty stores, so the final count of 2 is exactly the owner and the window.
    M::GUILayoutUtility::ClearStates();
    GUIPassScope pass(M::kEventLayout);
    M::GUIUtility::BeginGUI(0, 4242, 1);
    M::GUILayoutState* owner = stored(layouts, 4242);
    ASSERT_NE(owner, nullptr) << "the owner's state is stored under its identifier";
    EXPECT_EQ(stored(windows, 4242), nullptr);
    EXPECT_TRUE(sharesReferences(owner));
    EXPECT_NE(active(), owner) << "the active state is never itself stored";

    // During layout a control gets the placeholder, which is the stored rectangle.
    const M::Rect reserved = M::GUILayoutUtility::ReserveRect(20.0f, 10.0f, M::GUIStyle::get_none(), nullptr);
    const M::Rect& expected = *static_cast<const M::Rect*>(placeholder);
    EXPECT_EQ(std::vector<float>({expected.m_XMin, expected.m_YMin, expected.m_Width, expected.m_Height}),
              std::vector<float>({0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(std::vector<float>({reserved.m_XMin, reserved.m_YMin, reserved.m_Width, reserved.m_Height}),
              std::vector<float>({0.0f, 0.0f, 1.0f, 1.0f}));

    // An open group moves the active top container only; the stored state keeps its root.
    tressel::Object* root = owner->topContainer;
    M::GUILayoutContainer* group =
        M::GUILayoutUtility::BeginContainer(M::GUIStyle::get_none(), nullptr, tressel::ClassOf<M::GUILayoutContainer>());
    EXPECT_EQ(active()->topContainer, group);
    EXPECT_EQ(owner->topContainer, root);
    M::GUILayoutUtility::EndContainer();
    EXPECT_EQ(active()->topContainer, root);

    // A window's state goes to the window store and becomes the active one's references.
    M::GUILayoutUtility::SelectLayoutState(7, true);
    M::GUILayoutUtility::BeginWindowLayout(7, M::GUIStyle::get_none(), nullptr);
    M::GUILayoutState* window = stored(windows, 7);
    ASSERT_NE(window, nullptr);
    // The two stores are separate: identifier 7 is found among the windows and not among the
    // owners' layouts.
    EXPECT_EQ(stored(layouts, 7), nullptr);
    EXPECT_TRUE(sharesReferences(window));
    // Lays out the window while its state is still the active one; EndGUI below then goes back to
    // the owner.
    M::GUILayoutUtility::RunLayout();

    // The pass's end selects the owner's state again.
    M::GUIUtility::EndGUI(1);
    EXPECT_TRUE(sharesReferences(owner));
    EXPECT_EQ(M::GUILayoutUtility::StateCount(), 2);
    M::GUILayoutUtility::ClearStates();
}

TEST(GUIClasses, TheExitSignalIsRecognisedByExactClassAlsoAsInnerException)
{
    // Sets the inner exception by hand, so a signal wrapped in another exception can be tested
    // without raising either.
    auto exception = [](tressel::Class* klass, tressel::Exception* inner) {
        tressel::Exception* made = tressel::NewException(klass, "x");
        made->innerException = inner;
        return made;
    };
    tressel::Class* signal = tressel::ClassOf<M::GUIExitSignal>();
    tressel::Class* derived = tressel::ClassOf<DerivedExitSignal>();
    tressel::Class* plain = tressel::ClassOf<tressel::ArgumentException>();
    EXPECT_FALSE(M::GUIUtility::EndGUIFromException(nullptr));
    EXPECT_TRUE(M::GUIUtility::EndGUIFromException(exception(signal, nullptr)));
    // The outer class does not match, but the inner exception is checked as well and does.
    EXPECT_TRUE(M::GUIUtility::EndGUIFromException(exception(plain, exception(signal, nullptr))));
    EXPECT_FALSE(M::GUIUtility::EndGUIFromException(exception(derived, nullptr)));
    EXPECT_FALSE(M::GUIUtility::EndGUIFromException(exception(plain, exception(derived, nullptr))));
    EXPECT_FALSE(M::GUIUtility::EndGUIFromException(exception(plain, nullptr)));
}

TEST(GUIClasses, GUICallsCheckForAPass)
{
    if (!HasGUIState())
        CreateGUIState();
    // A finished GUI call leaves its sort depth set; only the count of running calls says
    // whether a pass is on.
    GUIOwnerState owner;
    GetGUIState().BeginOnGUI(owner);
    EXPECT_EQ(M::GUIUtility::Internal_GetGUIDepth(), 1);
    // A call is running here, so reading the skin passes the check. The same read raises after
    // EndOnGUI, when the count is back at 0.
    EXPECT_EQ(Raised([] { M::GUI::get_skin(); }), "");
    GetGUIState().EndOnGUI();
    EXPECT_EQ(GetGUIState().depth, 1);
    EXPECT_EQ(M::GUIUtility::Internal_GetGUIDepth(), 0);

    EXPECT_EQ(Raised([] { M::GUI::get_skin(); }).rfind("ArgumentException", 0), 0u);
    EXPECT_EQ(Raised([] { M::GUI::Box(M::Rect(), M::GUIContent::get_none(), M::GUIStyle::get_none()); }).rfind("ArgumentException", 0),
              0u);
    // The default skin query does not check.
    EXPECT_EQ(Raised([] { M::GUIUtility::GetDefaultSkin(); }), "");
}

TEST(GUIClasses, TheBoxHintIsSetBeforeAnyBoxRuns)
{
    // No box runs in this test, so the hint must come from initialisation and not from a first Box
    // call made here.
    EXPECT_NE(M::GUI::boxHint, 0);
}

TEST(GUIClasses, ABoxTakesAnIDInEveryEventAndDrawsOnlyInRepaints)
{
    GUIStyleRenderer saved = GetGUIStyleRenderer();
    GUIStyleRenderer renderer = saved;
    static int s_Drawn = 0;
    // The stub says that each texture exists and is 4 by 4, so the made-up background 99 can be
    // drawn without a real texture. Draws are only counted.
    renderer.textureExists = [](int32_t) { return true; };
    renderer.getTextureSize = [](int32_t, float& w, float& h) {
        w = h = 4.0f;
        return true;
    };
    renderer.drawTexture = [](const Rectf&, int32_t, const ::RectOffset&, GUIColorBytes) { ++s_Drawn; };
    SetGUIStyleRenderer(renderer);
    M::GUIStyle* style = M::GUIStyle::New();
    const_cast<::GUIStyle&>(NativeOf(style)).m_Normal.background = 99;
    for (int32_t type : {M::kEventLayout, M::kEventRepaint})
    {
        GUIPassScope pass(type);
        // Each pass gets a new owner, so the two identifiers counted below come from this pass
        // alone.
        GUIOwnerState owner;
        GetGUIState().BeginOnGUI(owner);
        s_Drawn = 0;
        M::GUI::Box(M::Rect(0.0f, 0.0f, 20.0f, 20.0f), M::GUIContent::get_none(), style);
        M::GUI::Box(M::Rect(0.0f, 30.0f, 20.0f, 20.0f), M::GUIContent::get_none(), style);
        GetGUIState().EndOnGUI();
        // Identifiers are taken in the layout event too, though nothing is drawn there; this keeps
        // a control's place in the sequence equal between events.
        EXPECT_EQ(owner.controls.size(), 2u) << type;
        EXPECT_EQ(s_Drawn, type == M::kEventRepaint ? 2 : 0) << type;
    }
    SetGUIStyleRenderer(saved);
}

TEST(GUIClasses, SkinCachesFindStylesByNameIgnoringCase)
{
    M::GUISkin* skin = nullptr;
    ASSERT_EQ(Raised([&] { skin = M::ScriptableObject::CreateInstance<M::GUISkin>(); }), "");
    ASSERT_NE(skin, nullptr);
    skin->BuildStyleCache();
    EXPECT_EQ(skin->FindStyle(Text("BUTTON")), skin->get_button());
    EXPECT_EQ(Utf8(skin->get_window()->get_name()), "window");

    M::GUIStyle* custom = M::GUIStyle::New();
    custom->set_name(Text("Label"));
    M::GUIStyle* first = M::GUIStyle::New();
    first->set_name(Text("extra"));
    M::GUIStyle* second = M::GUIStyle::New();
    second->set_name(Text("EXTRA"));
    // The array tries three edge cases at once: a style with a built-in name, an empty place that
    // must be skipped, and two names that differ only in case, where the later one wins.
    auto* customs = tressel::NewArrayOf<M::GUIStyle*>(tressel::ClassOf<M::GUIStyle>(), 4);
    customs->Items()[0] = custom;
    customs->Items()[1] = nullptr;
    customs->Items()[2] = first;
    customs->Items()[3] = second;
    // The setter rebuilds the cache itself, so the lookups below need no separate call.
    skin->set_customStyles(customs);
    // A custom style takes a built-in name's place in lookups, not in the slot.
    EXPECT_EQ(skin->FindStyle(Text("label")), custom);
    EXPECT_NE(skin->get_label(), custom);
    EXPECT_EQ(skin->FindStyle(Text("Extra")), second);

    // A renamed style keeps its old cache name until the next rebuild.
    second->set_name(Text("renamed"));
    EXPECT_EQ(skin->FindStyle(Text("extra")), second);
    EXPECT_EQ(skin->FindStyle(Text("renamed")), nullptr);
    // Apply rebuilds the cache, and from then on the style is found by its new name.
    skin->Apply();
    EXPECT_EQ(skin->FindStyle(Text("renamed")), second);

    // Unknown names warn with the skin's name and the current event's type.
    M::Event* keyDown = M::Event::New();
    keyDown->set_type(M::kEventKeyDown);
    // The key is set to show that the warning gives the event's type alone and leaves out the
    // key's name.
    keyDown->set_keyCode(97);
    M::Event::s_Current = keyDown;
    g_SkinWarnings.clear();
    SetConsoleOutputHook(CaptureSkinWarning);
    skin->set_name(Text("Pad"));
    EXPECT_EQ(skin->GetStyle(Text("missing")), M::GUISkin::get_error());
    SetConsoleOutputHook(nullptr);
    EXPECT_NE(g_SkinWarnings.find("No style named \"missing\" in skin \"Pad\", event type key down"),
              std::string::npos)
        << g_SkinWarnings;
    EXPECT_EQ(g_SkinWarnings.find("key A"), std::string::npos) << g_SkinWarnings;

    // They give the red error style; outside a pass the warning names no event.
    M::Event::s_Current = nullptr;
    M::GUIStyle* error = skin->GetStyle(Text("missing"));
    EXPECT_EQ(error, M::GUISkin::get_error());
    EXPECT_TRUE(error->get_stretchHeight());
    EXPECT_EQ(NativeOf(error).m_Normal.textColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    // Turning a string into a style looks the name up in the current skin, so this skin has to be
    // made current first.
    skin->MakeCurrent();
    EXPECT_EQ(M::GUISkin::current, skin);
    EXPECT_EQ(M::GUIStyle::op_Implicit(Text("BOX")), skin->get_box());
}

// Every slot has a managed getter and setter; a set stores the style and rebuilds the cache,
// and the skin enumerates its cached styles.
TEST(GUIClasses, EverySkinSlotIsReachableByNameAndTheSkinEnumeratesItsStyles)
{
    M::GUISkin* skin = nullptr;
    ASSERT_EQ(Raised([&] { skin = M::ScriptableObject::CreateInstance<M::GUISkin>(); }), "");
    ASSERT_NE(skin, nullptr);
    tressel::Class* skinClass = tressel::ClassOf<M::GUISkin>();
    // Listed in slot order. Slots count from 1, so slot 1 is "box" at index 0, and the same index
    // gives the fixed name in kSlotNames.
    const char* const properties[M::GUISkin::kSlotCount] = {
        "box",        "button",          "toggle",     "label",           "textField",
        "textArea",   "window",          "hSlider",    "hSliderThumb",    "vSlider",
        "vSliderThumb", "hScrollbar",    "hScrollbarThumb", "hScrollbarLeft", "hScrollbarRight",
        "vScrollbar", "vScrollbarThumb", "vScrollbarUp", "vScrollbarDown", "scrollView",
    };
    for (int32_t slot = 1; slot <= M::GUISkin::kSlotCount; ++slot)
    {
        const std::string name = properties[slot - 1];
        const tressel::Method* getter = tressel::FindMethod(skinClass, ("get_" + name).c_str(), 0).method;
        const tressel::Method* setter = tressel::FindMethod(skinClass, ("set_" + name).c_str(), 1).method;
        ASSERT_NE(getter, nullptr) << name;
        ASSERT_NE(setter, nullptr) << name;
        M::GUIStyle* style = M::GUIStyle::New();
        // Goes through the registered method, as a call by name would, and then checks the slot,
        // the getter and the cache against the same style.
        tressel::Call(setter, skin, static_cast<tressel::Object*>(style));
        EXPECT_EQ(skin->GetSlot(slot), style) << name;
        EXPECT_EQ(tressel::Call(getter, skin), style) << name;
        // The set rebuilt the cache: the style is found by the slot's fixed name.
        EXPECT_EQ(skin->FindStyle(Text(M::GUISkin::kSlotNames[slot - 1])), style) << name;
    }

    const tressel::Method* enumerate = tressel::FindMethod(skinClass, "GetEnumerator", 0).method;
    ASSERT_NE(enumerate, nullptr);
    auto* enumerator = static_cast<tressel::IEnumerator*>(tressel::Call(enumerate, skin));
    ASSERT_NE(enumerator, nullptr);
    // The methods are looked up on the enumerator's own class.
    tressel::Class* enumeratorClass = tressel::ObjectClass(enumerator);
    const tressel::Method* moveNext = tressel::FindMethod(enumeratorClass, "MoveNext", 0).method;
    const tressel::Method* current = tressel::FindMethod(enumeratorClass, "get_Current", 0).method;
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(current, nullptr);
    std::vector<tressel::Object*> seen;
    // MoveNext comes before each read of the current style and returns a boxed bool. The false at
    // the end also leaves the enumerator past its last style, which the final check needs.
    while (*static_cast<bool*>(tressel::Unbox(tressel::Call(moveNext, enumerator))))
        seen.push_back(tressel::Call(current, enumerator));
    tressel::List<M::GUIStyle*>* cached = skin->GetStyles();
    ASSERT_EQ(seen.size(), static_cast<size_t>(tressel::ListCount(cached)));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], tressel::ListAt(cached, static_cast<int32_t>(i))) << i;
    // Cache order: the window enters right after the label.
    ASSERT_GE(seen.size(), 5u);
    // Box, button, toggle and label take indices 0 to 3, so the window is at 4, although its slot
    // number is 7.
    EXPECT_EQ(seen[4], skin->get_window());
    // Past the end there is no current style.
    EXPECT_EQ(Raised([&] { tressel::Call(current, enumerator); }).rfind("InvalidOperationException", 0), 0u);
}

TEST(GUIClasses, FinalisersReleaseOwnedRecordsAndViewsNever)
{
    // Styles with their views and standalone offsets and states become garbage; the
    // collector runs their finalisers (the sanitizer build checks each record is freed once).
    for (int i = 0; i < 50; ++i)
    {
        // The style owns its record and the two views only point into it. The offset and state
        // made below own theirs, so both kinds of finaliser get work.
        M::GUIStyle* style = M::GUIStyle::New();
        style->get_normal();
        style->get_border();
        M::RectOffset::New(i, i, i, i);
        NewManaged<M::GUIStyleState>()->Construct();
    }
    M::GUIStyle* kept = M::GUIStyle::New();
    // The view belongs to a style that is still in use, so its colour must survive the collections
    // below.
    M::GUIStyleState* view = kept->get_hover();
    view->set_textColor(M::Color(1.0f, 1.0f, 0.0f, 1.0f));
    tressel::CollectGarbage();
    tressel::CollectGarbage();
    EXPECT_EQ(NativeOf(kept).m_Hover.textColor, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
}

TEST(GUIClasses, AWindowFunctionRunsUnderTheWindowsSkinAndStateAndTheSkinComesBack)
{
    // Two different skins are needed to see both the change for the window and the return to the
    // pass's skin.
    M::GUISkin* windowSkin = M::ScriptableObject::CreateInstance<M::GUISkin>();
    ASSERT_NE(windowSkin, nullptr);
    M::GUISkin* passSkin = M::ScriptableObject::CreateInstance<M::GUISkin>();
    ASSERT_NE(passSkin, nullptr);
    passSkin->Apply();
    GUIPassScope pass(M::kEventLayout);
    M::GUIUtility::BeginGUI(0, 88, 1);
    M::GUI::set_skin(passSkin);
    // GUI.Window declares the window with its rectangle forced on layout.
    const M::Rect shown = M::GUI::Window(31, M::Rect(10.0f, 20.0f, 200.0f, 100.0f), NewWindowFunction(), Text("W"));
    EXPECT_EQ(shown.m_XMin, 10.0f);
    ASSERT_NE(GetGUIState().windowList, nullptr);
    bool declared = false;
    // Looks in the native list that the declaration fills. The function is kept there as a
    // non-zero value until the windows are run.
    for (GUIWindow* window : GetGUIState().windowList->windows)
        if (window->id == 31)
            declared = window->forceRect && window->function != 0;
    EXPECT_TRUE(declared);

    WindowScript::s_CalledWith = -1;
    // Calls the delegate step directly, without the native window loop, so the skin and state can
    // be checked around a single call.
    M::GUI::CallWindowDelegate(NewWindowFunction(), 31, windowSkin, 0, 200.0f, 100.0f, M::GUIStyle::New());
    EXPECT_EQ(WindowScript::s_CalledWith, 31);
    EXPECT_EQ(WindowScript::s_Skin, windowSkin);
    ASSERT_NE(WindowScript::s_State, nullptr);
    EXPECT_TRUE(WindowScript::s_State->isWindow);
    EXPECT_EQ(WindowScript::s_State->ownerID, 31);
    // Checked after the call: the window's skin was in use only while the function ran.
    EXPECT_EQ(M::GUI::s_Skin, passSkin);

    // A missing function raises after the window's skin was set; the pass's error handling ends it.
    EXPECT_EQ(Raised([&] {
                  M::GUI::CallWindowDelegate(nullptr, 32, windowSkin, 0, 0.0f, 0.0f, M::GUIStyle::New());
              }),
              "NullReferenceException: ");
    // The exception leaves before the former skin is put back. Code that catches it must therefore
    // not count on the pass's skin.
    EXPECT_EQ(M::GUI::s_Skin, windowSkin);
    M::GUIUtility::EndGUI(1);
    // The list still holds the window declared above. It is deleted and the pointer cleared, so
    // the next test does not run that window's function.
    delete GetGUIState().windowList;
    GetGUIState().windowList = nullptr;
}

// A window function that raises is ended by the pass's error handling: the exit signal goes
// quietly, any other exception is logged; the windows after it still run.
TEST(GUIClasses, AWindowFunctionThatRaisesIsEndedAndOnlyRealFailuresAreLogged)
{
    // Connects the native window loop to the managed functions; EndWindows below runs them through
    // these calls.
    InstallGUIWindowFunctionCalls();
    M::GUISkin* skin = M::ScriptableObject::CreateInstance<M::GUISkin>();
    ASSERT_NE(skin, nullptr);
    skin->Apply();
    for (const char* function : {"ExitWindow", "FailWindow"})
    {
        GUIPassScope pass(M::kEventLayout);
        M::GUIUtility::BeginGUI(0, 89, 1);
        M::GUI::set_skin(skin);
        // Window 51 raises and window 52 only records its call, so the value 52 shows that the
        // loop went on after the exception.
        M::GUI::Window(51, M::Rect(0.0f, 0.0f, 50.0f, 50.0f), NewRaisingWindowFunction(function), Text("R"));
        M::GUI::Window(52, M::Rect(60.0f, 0.0f, 50.0f, 50.0f), NewWindowFunction(), Text("W"));
        WindowScript::s_CalledWith = -1;
        g_SkinWarnings.clear();
        SetConsoleOutputHook(CaptureSkinWarning);
        // EndWindows runs both functions. Neither exception may come out of it, so the raised text
        // must be empty for both.
        const std::string raised = Raised([] { GUIWindows::EndWindows(GetGUIState()); });
        SetConsoleOutputHook(nullptr);
        EXPECT_EQ(raised, "") << function;
        EXPECT_EQ(WindowScript::s_CalledWith, 52) << function;
        // "exit" is the message given to the signal, so finding it in the log would mean that the
        // signal was treated as a failure.
        if (std::string(function) == "ExitWindow")
            EXPECT_EQ(g_SkinWarnings.find("exit"), std::string::npos) << g_SkinWarnings;
        else
            EXPECT_NE(g_SkinWarnings.find("the window failed"), std::string::npos) << g_SkinWarnings;
        M::GUIUtility::EndGUI(1);
        delete GetGUIState().windowList;
        GetGUIState().windowList = nullptr;
    }
}

TEST(GUIClasses, ADestroyedSkinIsReplacedByTheDefaultSkin)
{
    M::GUISkin* skin = M::ScriptableObject::CreateInstance<M::GUISkin>();
    ASSERT_NE(skin, nullptr);
    // A pass is needed because get_skin raises outside one.
    GUIPassScope pass(M::kEventRepaint);
    M::GUI::set_skin(skin);
    EXPECT_EQ(M::GUI::get_skin(), skin);
    EXPECT_EQ(M::GUISkin::current, skin);
    // The managed object can still be reached after this, so the pointer is not null. The setter
    // has to notice that the object was destroyed and use the default skin.
    M::Object::DestroyImmediate(skin);
    M::GUI::set_skin(skin);
    EXPECT_EQ(M::GUI::get_skin(), M::GUIUtility::GetDefaultSkin());
    EXPECT_NE(M::GUI::get_skin(), skin);
    // A destroyed skin finds no styles.
    EXPECT_EQ(skin->FindStyle(Text("box")), nullptr);
}

TEST(GUIClasses, TheCopyBufferIsTheEnginesOwnText)
{
    // The two bytes at the end are one accented letter in UTF-8, so the text is also checked
    // through its conversion to a managed string and back.
    M::GUIUtility::set_systemCopyBuffer(Text("copied \xc3\xa9"));
    EXPECT_EQ(Utf8(M::GUIUtility::get_systemCopyBuffer()), "copied \xc3\xa9");
    // Null is accepted and reads back as an empty string, not as null.
    M::GUIUtility::set_systemCopyBuffer(nullptr);
    EXPECT_EQ(Utf8(M::GUIUtility::get_systemCopyBuffer()), "");
    // The skin mode argument is not used.
    EXPECT_EQ(Call<tressel::Object*>("MovraEngine.GUIUtility::Internal_GetDefaultSkin", int32_t{0}),
              Call<tressel::Object*>("MovraEngine.GUIUtility::Internal_GetDefaultSkin", int32_t{5}));
}

TEST(GUIClasses, StyleUtilityAndSettingsMembersAreReachableByName)
{
    // A missing method is reported by name here and returned as null; callers that go on to use it
    // then stop the test with ASSERT_NE.
    auto method = [](tressel::Class* klass, const char* name, int arguments) {
        const tressel::Method* found = tressel::FindMethod(klass, name, arguments).method;
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    auto boolOf = [](tressel::Object* boxed) { return *static_cast<bool*>(tressel::Unbox(boxed)); };

    // The width-dependence test and the min-max measurement of a style.
    M::GUIStyle* style = M::GUIStyle::New();
    tressel::Class* styleClass = tressel::ClassOf<M::GUIStyle>();
    const tressel::Method* dependent = method(styleClass, "IsHeightWidthDependent", 0);
    ASSERT_NE(dependent, nullptr);
    style->set_wordWrap(true);
    EXPECT_TRUE(boolOf(tressel::Call(dependent, style)));
    style->set_wordWrap(false);
    EXPECT_FALSE(boolOf(tressel::Call(dependent, style)));
    // The property of the same test answers alike.
    const tressel::Method* dependsOnWidth = method(styleClass, "get_heightDependsOnWidth", 0);
    ASSERT_NE(dependsOnWidth, nullptr);
    EXPECT_FALSE(boolOf(tressel::Call(dependsOnWidth, style)));
    style->set_wordWrap(true);
    EXPECT_TRUE(boolOf(tressel::Call(dependsOnWidth, style)));
    style->set_wordWrap(false);
    // Both forms of Draw: without the on flag and with it.
    EXPECT_NE(tressel::FindMethod(styleClass, "Draw", 3).method, nullptr);
    EXPECT_NE(tressel::FindMethod(styleClass, "Draw", 4).method, nullptr);
    const tressel::Method* minMax = method(styleClass, "CalcMinMaxWidth", 3);
    ASSERT_NE(minMax, nullptr);
    M::GUIContent* content = M::GUIContent::New();
    content->set_text(Text("two words"));
    float least = -1.0f, most = -1.0f;
    // A reference argument is passed as the object itself, while the two out values are passed by
    // the addresses of the floats to fill.
    void* slots[] = {content, &least, &most};
    tressel::CallMethod(minMax, style, slots);
    // These start at 0 and the values above at -1, so equal results mean that both calls wrote
    // them.
    float expectedLeast = 0.0f, expectedMost = 0.0f;
    style->CalcMinMaxWidth(content, expectedLeast, expectedMost);
    EXPECT_EQ(least, expectedLeast);
    EXPECT_EQ(most, expectedMost);

    // The utility's statics, its static initialiser and its internal-call wrappers.
    tressel::Class* utility = tressel::ClassOf<M::GUIUtility>();
    ASSERT_NE(tressel::FieldByName(utility, "s_PointOffset"), nullptr);
    ASSERT_NE(tressel::FieldByName(utility, "s_FocusFlag"), nullptr);
    // Moves both statics away from their defaults first; otherwise running the initialiser again
    // would show nothing.
    M::GUIUtility::s_PointOffset = M::Vector2(3.0f, 4.0f);
    M::GUIUtility::s_FocusFlag = true;
    const tressel::Method* initialiser = method(utility, ".cctor", 0);
    ASSERT_NE(initialiser, nullptr);
    tressel::Call(initialiser, nullptr);
    EXPECT_EQ(M::GUIUtility::s_PointOffset.x, 0.0f);
    EXPECT_EQ(M::GUIUtility::s_PointOffset.y, 0.0f);
    EXPECT_FALSE(M::GUIUtility::s_FocusFlag);
    const tressel::Method* defaultSkin = method(utility, "Internal_GetDefaultSkin", 1);
    ASSERT_NE(defaultSkin, nullptr);
    EXPECT_EQ(tressel::Call(defaultSkin, nullptr, int32_t{0}), M::GUIUtility::GetDefaultSkin());
    const tressel::Method* depth = method(utility, "Internal_GetGUIDepth", 0);
    const tressel::Method* exitGUI = method(utility, "Internal_ExitGUI", 0);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(exitGUI, nullptr);
    // No pass is open at this point, so the depth is 0. This also relies on earlier scopes having
    // lowered the count again.
    EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(tressel::Call(depth, nullptr))), 0);
    {
        GUIPassScope pass(M::kEventRepaint);
        EXPECT_GT(*static_cast<int32_t*>(tressel::Unbox(tressel::Call(depth, nullptr))), 0);
        // The internal call does not itself raise the exit signal.
        EXPECT_EQ(Raised([&] { tressel::Call(exitGUI, nullptr); }), "");
    }

    // The settings record's defaults, in field order.
    tressel::Class* settings = tressel::ClassFromName(tressel::ClassImage(utility), "MovraEngine", "GUISettingsRecord");
    ASSERT_NE(settings, nullptr);
    const tressel::Method* constructor = method(settings, ".ctor", 0);
    ASSERT_NE(constructor, nullptr);
    // NewObject only allocates, so the constructor found by name must run before the defaults can
    // be read.
    auto* record = static_cast<M::GUISettingsRecord*>(tressel::NewObject(settings));
    tressel::Call(constructor, record);
    EXPECT_TRUE(record->doubleClickSelectsWord);
    EXPECT_TRUE(record->tripleClickSelectsLine);
    EXPECT_EQ(record->cursorColor, M::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(record->cursorFlashSpeed, -1.0f);
    EXPECT_EQ(record->selectionColor, M::Color(0.5f, 0.5f, 1.0f, 1.0f));
    const char* const fields[] = {"doubleClickSelectsWord", "tripleClickSelectsLine", "cursorColor", "cursorFlashSpeed",
                                  "selectionColor"};
    // Starts below the smallest possible offset, so the first field passes. After that each offset
    // must be greater than the one before, which fixes the field order.
    int32_t previous = -1;
    for (const char* name : fields)
    {
        tressel::Field* field = tressel::FieldByName(settings, name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_GT(tressel::FieldOffset(field), previous) << name;
        previous = tressel::FieldOffset(field);
    }
}
