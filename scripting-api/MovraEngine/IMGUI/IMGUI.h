#pragma once
// The managed immediate-mode GUI ("MovraEngine.dll"): the event of a GUI pass, what a
// control shows, styles with their states and offsets, skins, the pass protocol and the
// controls that take an explicit rectangle. Styles, states, offsets and events are
// handles over native records (the record's address is the first field); every member
// that touches a record ends in an internal call found once by name.
#include <cstdint>
#include <string>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Hashtable.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
struct Font;
struct Texture;
struct Texture2D;

// Event types the GUI code tests.
enum EventTypeValue : int32_t
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventIgnore = 11,
    kEventUsed = 12,
    kEventValidateCommand = 13,
    kEventExecuteCommand = 14,
};

struct Event : tressel::Object
{
    // The native input event record.
    void* nativeEvent;

    static Event* s_Current;
    static Event* masterEvent;

    void Construct();
    // A null source raises ArgumentException.
    void Construct(Event* other);
    // Wraps a record without copying it; the record stays its creator's.
    void Construct(intptr_t address);
    static Event* New();
    void Finalize();

    int32_t get_type();
    void set_type(int32_t type);
    int32_t get_rawType();
    int32_t GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    void set_mousePosition(Vector2 value);
    Vector2 get_mouseDelta();
    void set_mouseDelta(Vector2 value);
    int32_t get_button();
    void set_button(int32_t value);
    int32_t get_modifiers();
    void set_modifiers(int32_t value);
    float get_pressure();
    void set_pressure(float value);
    int32_t get_clickCount();
    void set_clickCount(int32_t value);
    char16_t get_character();
    void set_character(char16_t value);
    int32_t get_keyCode();
    void set_keyCode(int32_t value);
    tressel::String* get_commandName();
    void set_commandName(tressel::String* value);

    bool get_shift() { return HasModifier(1); }
    void set_shift(bool value) { SetModifier(1, value); }
    bool get_control() { return HasModifier(2); }
    void set_control(bool value) { SetModifier(2, value); }
    bool get_alt() { return HasModifier(4); }
    void set_alt(bool value) { SetModifier(4, value); }
    bool get_command() { return HasModifier(8); }
    void set_command(bool value) { SetModifier(8, value); }
    bool get_numeric() { return HasModifier(16); }
    void set_numeric(bool value) { SetModifier(16, value); }
    bool get_capsLock() { return HasModifier(32); }
    void set_capsLock(bool value) { SetModifier(32, value); }
    bool get_functionKey() { return HasModifier(64); }
    bool get_isKey();
    bool get_isMouse();
    Ray get_mouseRay();
    void set_mouseRay(Ray) {}
    void Use();

    static Event* get_current() { return s_Current; }
    // Null selects the master event (raising NullReferenceException when there is none yet).
    static void set_current(Event* value);
    static void Internal_MakeMasterEventCurrent();
    static bool PopEvent(Event* outEvent);
    static int32_t GetEventCount();

    int32_t GetHashCode();
    bool Equals(tressel::Object* other);
    tressel::String* ToString();

    // A key-down event from text: modifier characters ('#' shift, '^' control, '&' alt,
    // '%' command) then a key name or one character. Never null; unknown names log an error
    // and leave key code 0.
    static Event* FromKeyString(tressel::String* text);

private:
    bool HasModifier(int32_t bit) { return (get_modifiers() & bit) != 0; }
    void SetModifier(int32_t bit, bool value);
};

struct GUIContent : tressel::Object
{
    tressel::String* m_Text;
    Texture* m_Image;
    tressel::String* m_Tooltip;

    static GUIContent* none;
    static GUIContent* tempText;
    static GUIContent* tempImage;
    static GUIContent* tempTextImage;

    void Construct();
    void Construct(tressel::String* text);
    // A null source raises NullReferenceException.
    void Construct(GUIContent* source);
    static GUIContent* New();

    tressel::String* get_text() { return m_Text; }
    void set_text(tressel::String* value) { m_Text = value; }
    Texture* get_image() { return m_Image; }
    void set_image(Texture* value) { m_Image = value; }
    tressel::String* get_tooltip() { return m_Tooltip; }
    void set_tooltip(tressel::String* value) { m_Tooltip = value; }

    static GUIContent* TempText(tressel::String* text);
    static GUIContent* TempImage(Texture* image);
    static void ClearTempCache();
    static GUIContent* get_none();
};

struct GUIStyle;

struct GUIStyleState : tressel::Object
{
    void* nativeState;
    GUIStyle* sourceStyle;
    Texture2D* backgroundRef;

    void Construct();
    void Construct(GUIStyle* source, intptr_t address);
    void Finalize();
    void RefreshBackground();
    Texture2D* get_background() { return backgroundRef; }
    void set_background(Texture2D* value);
    void set_textColor(Color value);
};

struct RectOffset : tressel::Object
{
    void* nativeOffsets;
    GUIStyle* sourceStyle;

    void Construct();
    void Construct(GUIStyle* source, intptr_t address);
    void Construct(int32_t left, int32_t right, int32_t top, int32_t bottom);
    static RectOffset* New(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void Finalize();

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    Rect Remove(Rect rect);
    tressel::String* ToString();
};

struct GUIStyle : tressel::Object
{
    static constexpr int32_t kStateCount = 8;
    static constexpr int32_t kOffsetCount = 4;

    void* nativeStyle;
    GUIStyleState* m_States[kStateCount];
    RectOffset* m_Offsets[kOffsetCount]; // border, margin, padding, overflow
    Font* fontRef;

    static GUIStyle* s_None;

    void Construct();
    static GUIStyle* New();
    void Finalize();
    void InternalOnAfterDeserialize();

    tressel::String* get_name();
    void set_name(tressel::String* value);
    // The cached view of state 0..7 (normal, hover, active, focused and their on forms).
    GUIStyleState* GetState(int32_t index);
    GUIStyleState* get_normal() { return GetState(0); }
    GUIStyleState* get_hover() { return GetState(1); }
    GUIStyleState* get_active() { return GetState(2); }
    GUIStyleState* get_focused() { return GetState(3); }
    GUIStyleState* get_onNormal() { return GetState(4); }
    GUIStyleState* get_onHover() { return GetState(5); }
    GUIStyleState* get_onActive() { return GetState(6); }
    GUIStyleState* get_onFocused() { return GetState(7); }
    RectOffset* GetOffset(int32_t index);
    RectOffset* get_border() { return GetOffset(0); }
    RectOffset* get_margin() { return GetOffset(1); }
    RectOffset* get_padding() { return GetOffset(2); }

    int32_t get_imagePosition();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    void set_contentOffset(Vector2 value);
    float get_fixedWidth();
    float get_fixedHeight();
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    Font* get_font();
    void set_font(Font* value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);
    float get_lineHeight();

    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    static void SetDefaultFont(Font* font);
    static GUIStyle* get_none();
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    Vector2 CalcSize(GUIContent* content);
    float CalcHeight(GUIContent* content, float width);
    // Fixed height 0, word wrap on and an image position other than image-only, tested in
    // that order.
    bool IsHeightWidthDependent();
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);
    tressel::String* ToString();
    static GUIStyle* op_Implicit(tressel::String* name);
};

// The settings record kept with a skin's data; nothing reads it.
struct GUISkinSettings : tressel::Object
{
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void Construct();
};

struct GUISkin : ScriptableObject
{
    static constexpr int32_t kSlotCount = 20;
    // The fixed names of the slots, in slot order (slot 1 first).
    static const char* const kSlotNames[kSlotCount];

    Font* m_Font;
    // The slots, slot 1 first.
    GUIStyle* m_Box;
    GUIStyle* m_Button;
    GUIStyle* m_Toggle;
    GUIStyle* m_Label;
    GUIStyle* m_TextField;
    GUIStyle* m_TextArea;
    GUIStyle* m_Window;
    GUIStyle* m_HSlider;
    GUIStyle* m_HSliderThumb;
    GUIStyle* m_VSlider;
    GUIStyle* m_VSliderThumb;
    GUIStyle* m_HScrollbar;
    GUIStyle* m_HScrollbarThumb;
    GUIStyle* m_HScrollbarLeft;
    GUIStyle* m_HScrollbarRight;
    GUIStyle* m_VScrollbar;
    GUIStyle* m_VScrollbarThumb;
    GUIStyle* m_VScrollbarUp;
    GUIStyle* m_VScrollbarDown;
    GUIStyle* m_ScrollView;
    tressel::ArrayOf<GUIStyle*>* m_CustomStyles;
    GUISkinSettings* m_Settings;
    // The name cache: parallel lists of names and styles, names compared case-blind;
    // both null until built.
    tressel::List<tressel::String*>* m_CacheNames;
    tressel::List<GUIStyle*>* m_CacheStyles;

    struct SkinChangedCallback : tressel::MulticastDelegate
    {
        void Invoke() { tressel::InvokeDelegate(this, nullptr); }
    };

    static GUIStyle* s_Error;
    static GUISkin* current;
    static SkinChangedCallback* skinChanged;

    void Construct();
    static GUISkin* New();
    void OnEnable();

    Font* get_font() { return m_Font; }
    void set_font(Font* value);
    // Slot 1..20.
    GUIStyle*& Slot(int32_t slot);
    GUIStyle* GetSlot(int32_t slot) { return Slot(slot); }
    void SetSlot(int32_t slot, GUIStyle* style);
    // The managed accessors of slot N: get, and set (stores, then rebuilds the cache).
    template <int32_t N>
    GUIStyle* GetSlotAt()
    {
        return GetSlot(N);
    }
    template <int32_t N>
    void SetSlotAt(GUIStyle* style)
    {
        SetSlot(N, style);
    }
    GUIStyle* get_box() { return GetSlot(1); }
    GUIStyle* get_button() { return GetSlot(2); }
    GUIStyle* get_label() { return GetSlot(4); }
    GUIStyle* get_window() { return GetSlot(7); }
    tressel::ArrayOf<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(tressel::ArrayOf<GUIStyle*>* value);
    GUISkinSettings* get_settings() { return m_Settings; }
    static GUIStyle* get_error();

    void Apply();
    void BuildStyleCache();
    GUIStyle* GetStyle(tressel::String* styleName);
    GUIStyle* FindStyle(tressel::String* styleName);
    void MakeCurrent();
    // The cached styles in cache order (builds the cache when absent).
    tressel::List<GUIStyle*>* GetStyles();

    // Walks the cached styles in cache order, over the cache as it was when made.
    struct StyleEnumerator : tressel::IEnumerator
    {
        tressel::List<GUIStyle*>* styles;
        int32_t currentIndex;

        bool MoveNext();
        tressel::Object* get_Current();
        void Reset() { currentIndex = -1; }
    };
    // Builds the cache when absent.
    tressel::IEnumerator* GetEnumerator();

private:
    void EnterCache(tressel::String* name, GUIStyle* style);
};

// The editing state of one text field; above all the door to the engine's copy buffer:
// copying focuses an editor over the text and copies, pasting pastes into an empty one.
struct TextEditor : tressel::Object
{
    int32_t cursorIndex;
    int32_t selectIndex;
    GUIContent* content;
    GUIStyle* style;
    Rect position;
    bool multiline;
    bool cursorColumnKept;
    bool passwordMode;
    bool hasFocus;
    Vector2 scrollOffset;
    bool heightMayChange;
    Vector2 cursorPixelPos;
    int32_t altCursorIndex;

    void Construct();
    static TextEditor* New();

    tressel::String* get_text();
    void set_text(tressel::String* value);
    void OnFocus();
    void SelectAll();
    void ForgetCursorColumn();
    bool DeleteSelection();
    void ReplaceSelection(tressel::String* replace);
    void UpdateScrollOffset();
    void Copy();
    bool Paste();
};

// Layout bookkeeping: one state per owner and one per window, selected by the pass and by
// window functions; each holds the layout event's tree (GUILayoutItems.h).
struct GUILayoutState : tressel::Object
{
    tressel::Object* topContainer;
    tressel::Object* containerStack;
    tressel::Object* windowsContainer;
    int32_t ownerID;
    bool isWindow;
};

struct GUILayoutContainer;

struct GUILayoutUtility : tressel::Object
{
    // Owner's instance identifier (boxed) to its state, and window identifier to its state;
    // made on first use.
    static tressel::Hashtable* storedLayouts;
    static tressel::Hashtable* storedWindows;
    // Never stored itself: its references are those of the selected state, except that the
    // top container follows the groups opened in the pass.
    static GUILayoutState* activeState;
    // What controls receive during layout events.
    static Rect placeholderRect;
    // The empty style of spaces, made on first use; every read clears its stretch-width flag.
    static GUIStyle* s_SpaceStyle;
    static GUIStyle* get_spaceStyle();

    static GUILayoutState* SelectLayoutState(int32_t instanceID, bool isWindow);
    static void BeginLayout(int32_t instanceID);
    static void BeginWindowLayout(int32_t windowID, GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options);
    static void RunLayout();
    static void RunScreenLayout();
    // Prints the state's tree as debug text when the player traces the GUI.
    static void TraceLayout(GUILayoutState* state);
    // A new state: a fresh top container on its stack and a fresh container of free groups.
    static void InitLayoutState(GUILayoutState* state);
    static void LayoutFreeGroups(GUILayoutContainer* container);
    static void LayoutOneGroup(GUILayoutContainer* group);
    // A class that is not a container raises ArgumentException.
    static GUILayoutContainer* CreateContainerOfType(tressel::Class* containerClass);
    static GUILayoutContainer* BeginContainer(GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options,
                                              tressel::Class* containerClass);
    // The managed forms, with the container's class as a type object.
    static GUILayoutContainer* CreateContainerOfTypeObject(tressel::TypeObject* containerType);
    static GUILayoutContainer* BeginContainerOfTypeObject(GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options,
                                                          tressel::TypeObject* containerType);
    static void EndContainer();
    static GUILayoutContainer* TopContainer();
    static Rect ReserveRect(GUIContent* content, GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options);
    static Rect ReserveRect(float width, float height, GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect rect);
    // The stored state of an owner or window, or null.
    static GUILayoutState* FindStoredState(int32_t id, bool isWindow);
    // Forgets every stored state (start of a fresh run).
    static void ClearStates();
    static int32_t StateCount();
};

// Raised to abandon the rest of a pass; recognised by its exact class.
struct GUIExitSignal : tressel::Exception
{
    void Construct() {}
};

struct GUIUtility : tressel::Object
{
    static int32_t activeSkinMode;
    static int32_t passOwnerID;
    static Vector2 s_PointOffset;
    static bool s_FocusFlag;

    // The static initialiser: the offset (0, 0) and the flag false.
    static void StaticConstructor();

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(tressel::Exception* exception);
    static void CheckInsideGUIPass();
    static int32_t GetControlID(int32_t hint, int32_t focus);
    static GUISkin* GetDefaultSkin();
    static GUISkin* Internal_GetDefaultSkin(int32_t skinMode);
    static tressel::String* get_systemCopyBuffer();
    static void set_systemCopyBuffer(tressel::String* value);
    static int32_t Internal_GetGUIDepth();
    static void Internal_ExitGUI();
};

// A small record of GUI settings; the constructor gives the defaults.
struct GUISettingsRecord : tressel::Object
{
    bool doubleClickSelectsWord;
    bool tripleClickSelectsLine;
    Color cursorColor;
    float cursorFlashSpeed;
    Color selectionColor;

    void Construct();
    static GUISettingsRecord* New();
};

struct GUI : tressel::Object
{
    struct WindowFunction : tressel::MulticastDelegate
    {
        void Invoke(int32_t id)
        {
            void* arguments[] = {&id};
            tressel::InvokeDelegate(this, arguments);
        }
    };

    static GUISkin* s_Skin;
    static int32_t boxHint;

    static GUISkin* get_skin();
    static void set_skin(GUISkin* value);
    static void set_backgroundColor(Color value);
    static void set_contentColor(Color value);
    static void set_changed(bool value);

    static void Label(Rect position, tressel::String* text);
    static void Label(Rect position, tressel::String* text, GUIStyle* style);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void DoLabel(Rect position, GUIContent* content, intptr_t style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, tressel::String* text);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoButton(Rect position, GUIContent* content, intptr_t style);
    static Rect Window(int32_t id, Rect clientRect, WindowFunction* function, tressel::String* text);
    static Rect DoWindow(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style,
                         GUISkin* skin, bool forceRectOnLayout);
    static void CallWindowDelegate(WindowFunction* function, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);
};

// The engine's camera and microphone consent dialog, attached while a user-authorisation
// request waits: a warning icon, a message naming what is asked and three answers, drawn
// with its own skin so that it looks the same whatever skin the game uses.
struct UserAuthorizationDialog : MovraBehaviour
{
    static constexpr int32_t kWidth = 385;
    static constexpr int32_t kHeight = 155;

    Rect windowRect;
    Texture2D* warningIcon;
    // The dialog's skin: made once, its styles set again on every pass.
    GUISkin* dialogSkin;

    void Construct();
    void Start();
    void OnGUI();
    void DrawWindow(int32_t windowID);
    void OnDestroy();
    // The skin the window draws with, its styles as the dialog wants them.
    GUISkin* PrepareSkin();
    // The message for a request mode (1 camera, 2 microphone, 3 both); null for others.
    static tressel::String* Message(int32_t mode);
};

namespace detail
{
void LinkIMGUIEvent();
void LinkIMGUIStyles();
void LinkIMGUISkin();
void LinkIMGUILayout();
void LinkIMGUITextEditor();
void LinkIMGUIKeyStrings();
void LinkIMGUIDialog();
// The key-code enumeration's name of a code ("UpArrow", "A", "F5"), or its number.
std::string KeyCodeText(int32_t code);
// An event type's name ("repaint", "mouse down").
const char* EventTypeText(int32_t type);
} // namespace detail

// Keeps the managed GUI classes in the program; call before the run time starts.
void RegisterMovraEngineIMGUI();
} // namespace MovraEngine
