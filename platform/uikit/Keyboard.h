#pragma once
// The on-screen keyboard: one delegate that owns a single-line text field on a toolbar
// and a multi-line text view, shows the one a request asks for above the system
// keyboard, lets the keyboard edit it and reports active, done, cancelled, the text and
// the covered area back to the engine, which polls them every frame. Main thread only.
#include <string>

#include "platform/uikit/UIView.h"

// The stand-in editors: the text the keyboard edits and the settings a request gives.
class UITextEditor : public UIView
{
public:
    explicit UITextEditor(const CGRect& frame) : UIView(frame) {}
    std::string text;
    std::string placeholder;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    bool secureTextEntry = false;
    // 0 Default, 9 Done.
    int returnKeyType = 0;
    bool isFirstResponder() const { return m_FirstResponder; }
    void becomeFirstResponder();
    void resignFirstResponder();
    // What the system keyboard does to the editor that has the focus.
    void insertText(const std::string& typed) { text += typed; }
    void deleteBackward();

private:
    bool m_FirstResponder = false;
};

struct KeyboardShowParam
{
    const char* text = nullptr;
    const char* placeholder = "";
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

class KeyboardDelegate
{
public:
    // The keyboard's height in points while it is shown.
    static constexpr double kSystemKeyboardHeight = 216.0;

    static void Initialize();
    static KeyboardDelegate& Instance();
    static bool Exists();
    static void Destroy();
    static void StartReorientation();
    static void FinishReorientation();

    // How the delegate reaches the engine: the touch processing's view modes and the
    // screen density; both may be left unset.
    static void SetViewTouchModeRegistrar(void (*registrar)(const UIView* view, int mode));
    static void SetScreenDPIQuery(float (*dpi)());
    static bool HasViewTouchModeRegistrar();
    static bool HasScreenDPIQuery();

    void show(const KeyboardShowParam& param);
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void positionInput(const CGRect& keyboardRect, double x, double y);
    CGRect queryArea() const;
    std::string getText() const;
    void setText(const std::string& text);
    void shouldHideInput(bool hide);

    // Buttons and the field's return key.
    bool textFieldShouldReturn();
    void textInputDone();
    void textInputCancel();
    // Keyboard notifications, the rectangle in the main view's coordinates.
    void keyboardDidShow(const CGRect& frame);
    void keyboardWillHide();
    void keyboardDidChangeFrame(const CGRect& frame);

    // Typing on the system keyboard: the focused editor takes the text.
    void typeText(const std::string& text);
    void typeBackspace();

    bool active() const { return m_Active; }
    bool done() const { return m_Done; }
    bool canceled() const { return m_Canceled; }
    bool inputHidden() const { return m_InputHidden; }
    bool multiline() const { return m_Multiline; }
    UITextEditor& textField() { return m_TextField; }
    UITextEditor& textView() { return m_TextView; }
    UIView& fieldToolbar() { return m_FieldToolbar; }
    UIView& viewToolbar() { return m_ViewToolbar; }
    UIView* editView() const { return m_EditView; }

private:
    KeyboardDelegate();
    ~KeyboardDelegate();
    UITextEditor* FocusedEditor();

    UITextEditor m_TextView;
    UITextEditor m_TextField;
    UIView* m_InputView = nullptr;
    UIView* m_EditView = nullptr;
    UIView m_ViewToolbar;
    UIView m_FieldToolbar;
    CGRect m_Area;
    std::string m_InitialText;
    int m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
};

// The engine's keyboard object drives the delegate through these.
// False when the keyboard type lies outside 0..7: the request is refused.
bool MovraKeyboard_Show(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                        const char* text, const char* placeholder);
void MovraKeyboard_Hide();
void MovraKeyboard_SetText(const char* text);
void MovraKeyboard_GetText(std::string& out);
bool MovraKeyboard_IsActive();
bool MovraKeyboard_IsDone();
bool MovraKeyboard_WasCanceled();
void MovraKeyboard_SetInputHidden(bool hidden);
CGRect MovraKeyboard_GetArea();
