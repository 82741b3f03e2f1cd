#include "platform/uikit/Keyboard.h"

#include <cassert>
#include <cstdio>
#include <stdexcept>

#include "platform/uikit/MovraView.h"
#include "platform/uikit/RunLoop.h"

namespace
{
KeyboardDelegate* g_Instance = nullptr;
bool g_RequestedHideInput = false;
bool g_HideInputPending = false;
void (*g_TouchModeRegistrar)(const UIView*, int) = nullptr;
float (*g_ScreenDPI)() = nullptr;
// No status bar is shown over the game here.
const int kStatusBarHeight = 0;

CGRect MainViewBounds()
{
    const MovraView* view = GetMainMovraView();
    return view != nullptr ? view->bounds() : CGRect();
}

// The system keyboard slides in at the bottom of the main view when an editor takes the
// focus and leaves when it gives the focus up.
CGRect SystemKeyboardFrame()
{
    const CGRect bounds = MainViewBounds();
    return CGRectMake(0.0, bounds.size.height - KeyboardDelegate::kSystemKeyboardHeight, bounds.size.width,
                      KeyboardDelegate::kSystemKeyboardHeight);
}
}

void UITextEditor::becomeFirstResponder()
{
    if (m_FirstResponder)
        return;
    m_FirstResponder = true;
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().keyboardDidShow(SystemKeyboardFrame());
}

void UITextEditor::resignFirstResponder()
{
    if (!m_FirstResponder)
        return;
    m_FirstResponder = false;
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().keyboardWillHide();
}

void UITextEditor::deleteBackward()
{
    if (text.empty())
        return;
    // Whole UTF-8 characters are removed.
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.erase(end);
}

KeyboardDelegate::KeyboardDelegate()
    : m_TextView(CGRectMake(0, 0, 0, 30)), m_TextField(CGRectMake(0, 0, 0, 30)), m_ViewToolbar(CGRectMake(0, 0, 0, 48)),
      m_FieldToolbar(CGRect())
{
    if (g_Instance != nullptr)
        throw std::logic_error("You can have only one instance of KeyboardDelegate");
    m_TextView.setHidden(true);
    m_FieldToolbar.setHidden(true);
    m_FieldToolbar.addSubview(&m_TextField);
    if (g_TouchModeRegistrar != nullptr)
        g_TouchModeRegistrar(&m_FieldToolbar, 0);
}

KeyboardDelegate::~KeyboardDelegate()
{
    m_TextView.removeFromSuperview();
    m_FieldToolbar.removeFromSuperview();
}

void KeyboardDelegate::Initialize()
{
    if (g_Instance != nullptr)
        throw std::logic_error("[KeyboardDelegate Initialize] called after creating keyboard");
    g_Instance = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (g_Instance == nullptr)
        g_Instance = new KeyboardDelegate();
    return *g_Instance;
}

bool KeyboardDelegate::Exists()
{
    return g_Instance != nullptr;
}

void KeyboardDelegate::Destroy()
{
    KeyboardDelegate* instance = g_Instance;
    g_Instance = nullptr;
    delete instance;
    g_RequestedHideInput = false;
    g_HideInputPending = false;
}

void KeyboardDelegate::SetViewTouchModeRegistrar(void (*registrar)(const UIView*, int))
{
    g_TouchModeRegistrar = registrar;
}

void KeyboardDelegate::SetScreenDPIQuery(float (*dpi)())
{
    g_ScreenDPI = dpi;
}

bool KeyboardDelegate::HasViewTouchModeRegistrar() { return g_TouchModeRegistrar != nullptr; }

bool KeyboardDelegate::HasScreenDPIQuery() { return g_ScreenDPI != nullptr; }

void KeyboardDelegate::StartReorientation()
{
    if (g_Instance == nullptr || !g_Instance->m_Active)
        return;
    g_Instance->hideUI();
    g_Instance->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Instance == nullptr || !g_Instance->m_Rotating)
        return;
    // The keyboard's show notice may come while showUI runs: the views it places are back by then.
    g_Instance->m_Rotating = false;
    g_Instance->showUI();
}

void KeyboardDelegate::show(const KeyboardShowParam& param)
{
    if (m_Active)
        hide();
    m_InitialText = param.text != nullptr ? param.text : "";
    m_Multiline = param.multiline;
    m_KeyboardType = param.keyboardType;
    UITextEditor& editor = m_Multiline ? m_TextView : m_TextField;
    if (!m_Multiline)
        editor.placeholder = param.placeholder != nullptr ? param.placeholder : "";
    editor.text = m_InitialText;
    editor.keyboardType = param.keyboardType;
    editor.autocorrectionType = param.autocorrectionType;
    editor.secureTextEntry = param.secure;
    editor.keyboardAppearance = param.keyboardAppearance;
    m_InputView = &editor;
    m_EditView = m_Multiline ? static_cast<UIView*>(&m_TextView) : &m_FieldToolbar;
    shouldHideInput(g_RequestedHideInput);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
    // The views go up on a later pass of the main run loop, so a query in the same frame
    // sees the request as active before the keyboard is on screen.
    RunLoop::Main().Dispatch([] {
        if (g_Instance != nullptr)
            g_Instance->showUI();
    });
}

void KeyboardDelegate::showUI()
{
    if (m_EditView == nullptr || m_InputView == nullptr)
        return;
    m_EditView->setHidden(true);
    if (MovraView* main = GetMainMovraView())
        main->addSubview(m_EditView);
    static_cast<UITextEditor*>(m_InputView)->becomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    if (m_InputView != nullptr)
        static_cast<UITextEditor*>(m_InputView)->resignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->removeFromSuperview();
        m_EditView->setHidden(true);
    }
}

void KeyboardDelegate::hide()
{
    hideUI();
    m_Done = true;
}

bool KeyboardDelegate::textFieldShouldReturn()
{
    hide();
    return true;
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    m_Canceled = true;
    hide();
}

void KeyboardDelegate::keyboardDidShow(const CGRect& frame)
{
    if (m_InputView == nullptr)
        return;
    positionInput(frame, frame.origin.x, frame.origin.y);
    m_Active = true;
}

void KeyboardDelegate::keyboardDidChangeFrame(const CGRect& frame)
{
    m_Active = true;
    if (frame.origin.y >= MainViewBounds().size.height)
        systemHideKeyboard();
    else if (m_InputView != nullptr)
        positionInput(frame, frame.origin.x, frame.origin.y);
}

void KeyboardDelegate::keyboardWillHide()
{
    systemHideKeyboard();
}

void KeyboardDelegate::systemHideKeyboard()
{
    m_Active = m_InputView != nullptr && static_cast<UITextEditor*>(m_InputView)->isFirstResponder();
    if (m_EditView != nullptr)
        m_EditView->setHidden(true);
    m_Area = CGRect();
}

void KeyboardDelegate::positionInput(const CGRect& keyboardRect, double x, double y)
{
    const double w = keyboardRect.size.width;
    const double h = keyboardRect.size.height;
    if (m_Multiline)
    {
        const double dpi = g_ScreenDPI != nullptr ? g_ScreenDPI() : 0.0;
        const double e = dpi > 300.0 ? 75.0 : 100.0;
        m_TextView.setFrame(CGRectMake(0.0, y - e, w, e));
    }
    else if (m_InputView != nullptr)
    {
        m_FieldToolbar.setFrame(CGRectMake(0.0, y - 48.0 - kStatusBarHeight, w, 48.0));
        const CGRect field = m_TextField.frame();
        m_TextField.setFrame(CGRectMake(field.origin.x, field.origin.y, w - 154.0, field.size.height));
    }
    m_Area = CGRectMake(x, y, w, h);
    updateInputHidden();
}

void KeyboardDelegate::updateInputHidden()
{
    if (g_HideInputPending)
    {
        shouldHideInput(g_RequestedHideInput);
        g_HideInputPending = false;
    }
    m_TextField.returnKeyType = m_InputHidden ? 9 : 0;
    if (m_Rotating)
        return;
    if (m_Multiline)
        m_ViewToolbar.setHidden(m_InputHidden);
    if (m_EditView != nullptr)
        m_EditView->setHidden(m_InputHidden);
}

void KeyboardDelegate::shouldHideInput(bool hide)
{
    const int type = m_KeyboardType;
    m_InputHidden = hide && (type == 0 || type == 1 || type == 2 || type == 3 || type == 7);
}

CGRect KeyboardDelegate::queryArea() const
{
    if (m_EditView == nullptr || m_EditView->isHidden())
        return m_Area;
    return CGRectUnion(m_Area, m_EditView->frame());
}

std::string KeyboardDelegate::getText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? m_TextView.text : m_TextField.text;
}

void KeyboardDelegate::setText(const std::string& text)
{
    (m_Multiline ? m_TextView : m_TextField).text = text;
}

UITextEditor* KeyboardDelegate::FocusedEditor()
{
    UITextEditor* editor = static_cast<UITextEditor*>(m_InputView);
    return editor != nullptr && editor->isFirstResponder() ? editor : nullptr;
}

void KeyboardDelegate::typeText(const std::string& text)
{
    if (UITextEditor* editor = FocusedEditor())
        editor->insertText(text);
}

void KeyboardDelegate::typeBackspace()
{
    if (UITextEditor* editor = FocusedEditor())
        editor->deleteBackward();
}

bool MovraKeyboard_Show(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                        const char* text, const char* placeholder)
{
    if (keyboardType < 0 || keyboardType > 7)
        return false;
    KeyboardShowParam param;
    param.text = text;
    param.placeholder = placeholder != nullptr ? placeholder : "";
    param.keyboardType = keyboardType;
    param.autocorrectionType = autocorrection ? 0 : 1;
    param.keyboardAppearance = alert ? 1 : 0;
    param.multiline = multiline;
    param.secure = secure;
    KeyboardDelegate::Instance().show(param);
    return true;
}

void MovraKeyboard_Hide()
{
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().hide();
}

void MovraKeyboard_SetText(const char* text)
{
    KeyboardDelegate::Instance().setText(text != nullptr ? text : "");
}

void MovraKeyboard_GetText(std::string& out)
{
    out = KeyboardDelegate::Instance().getText();
}

bool MovraKeyboard_IsActive()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active();
}

bool MovraKeyboard_IsDone()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance().done();
}

bool MovraKeyboard_WasCanceled()
{
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance().canceled();
}

void MovraKeyboard_SetInputHidden(bool hidden)
{
    g_RequestedHideInput = hidden;
    g_HideInputPending = true;
    if (KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active())
        KeyboardDelegate::Instance().updateInputHidden();
}

CGRect MovraKeyboard_GetArea()
{
    return KeyboardDelegate::Exists() ? KeyboardDelegate::Instance().queryArea() : CGRect();
}
