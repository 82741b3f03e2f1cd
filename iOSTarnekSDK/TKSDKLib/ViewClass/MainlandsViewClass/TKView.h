#pragma once
// TKView: the base of every SDK screen. It covers the SDK's window rectangle with a
// transparent view and shows one rounded panel, its content, in the middle: the panel slides
// in from an offset while fading in over the view that opened it, slides back out and fades
// when closed, and moves up when a text field would lie under the keyboard.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkViewKit.h"

namespace TKSDKLib
{
class TKView : public UIView
{
public:
    explicit TKView(std::string className = "TKView") : m_ClassName(std::move(className)) {}
    const char* className() const override { return m_ClassName.c_str(); }

    // Prepares a view whose panel was loaded.
    virtual void initMe();
    // The preparation of a view that shows a page.
    virtual void initMe(const std::string& address)
    {
        m_Address = address;
        initMe();
    }
    const std::string& address() const { return m_Address; }
    void initCornerSubViews();
    std::vector<SdkTextField*> hasInputFields() const;
    void generalIvalidInputAlert(const std::string& title, const std::string& message, const std::string& button);
    void generalIvalidInputAlert2(const std::string& titleKey, const std::string& messageKey,
                                  const std::string& buttonKey);
    // Clean-up hook before removal.
    virtual void finiMe() {}
    virtual void onMsgBox(int /*flag*/, int /*code*/, void* /*userdata*/) {}
    // Sent by a screen opened above this one after it changed the current account's record.
    virtual void toRefresh() {}
    // Closes the view: the panel slides back out, then finiMe and removal.
    void onBackClick();
    virtual void ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView);

    void textFieldDidBeginEditing(SdkTextField* field);
    void textFieldDidEndEditing(SdkTextField* field);
    bool textFieldShouldReturn(SdkTextField* field);

    UIView* content() const { return m_Content; }
    void setContent(UIView* content);
    TKView* upLevelView() const { return m_UpLevelView; }
    void setUpLevelView(TKView* view) { m_UpLevelView = view; }

    // The action a layout's button names; the base knows "onBackClick". Unknown names log once.
    virtual std::function<void()> actionNamed(const std::string& name);

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    int offsetX() const { return m_OffsetX; }
    int offsetY() const { return m_OffsetY; }
    CGRect originFrame() const { return m_OriginFrame; }
    float normalKeyBoardHeight() const { return m_NormalKeyBoardHeight; }
    float mainScreenHeight() const { return m_MainScreenHeight; }
    const std::vector<SdkTextField*>& textfieldArray() const { return m_TextFields; }

    // The slide's centre position in a window of that size (truncating halves).
    static CGPoint CentreFor(const CGRect& window, int width, int height);
    // The keyboard-avoiding shift of a panel (0: it stays), in single precision.
    static float KeyboardShift(float mainScreenHeight, float panelHeight, float keyboardHeight, float containerBottom);
    static float KeyboardHeightFor(float mainScreenHeight);

    // Opens the screen V from the bundle: a registered class of that name (else a plain
    // TKView), its panel from the layout "V", initMe, then the slide. Nothing (and a log line)
    // without a layout.
    static TKView* Open(const std::string& name, int offsetX, int offsetY, TKView* upLevelView);
    // Loads and prepares without showing; a view given an address is prepared with it.
    static TKView* Load(const std::string& name, const std::string* address = nullptr);
    // A factory makes its view with SdkViews::Make.
    using Factory = std::function<TKView*()>;
    static void RegisterClass(const std::string& name, Factory factory);
    static bool HasClass(const std::string& name);

private:
    std::string m_ClassName;
    std::string m_Address;
    int m_Width = 0, m_Height = 0, m_OffsetX = 0, m_OffsetY = 0;
    std::vector<SdkTextField*> m_TextFields;
    CGRect m_OriginFrame;
    float m_NormalKeyBoardHeight = 0.0f;
    float m_MainScreenHeight = 0.0f;
    UIView* m_Content = nullptr;
    TKView* m_UpLevelView = nullptr;
    std::vector<SdkLayoutButton> m_Buttons;
};
} // namespace TKSDKLib
