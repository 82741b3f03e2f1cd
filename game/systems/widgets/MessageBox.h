#pragma once
// The behaviour on the game's modal message-box prefab: three button rows, the message
// label, up to two callbacks. It holds a screen-sleep request while it lives and closes on
// any button. Beside it: the child binders of small prefabs and two text functions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/app/services/ServiceFrame.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UILabel;
struct UISprite;
} // namespace XUI

namespace Game::Ui
{
using MessageBoxCallback = std::function<void()>;

// Waits its seconds (first step), runs the action (second step) and ends.
class DelayedCall : public Routine
{
public:
    static std::unique_ptr<DelayedCall> Create(float seconds, std::function<void()> action);
    DelayedCall(float seconds, std::function<void()> action) : m_Seconds(seconds), m_Action(std::move(action)) {}
    bool MoveNext() override;
    [[noreturn]] void Reset();

private:
    float m_Seconds;
    std::function<void()> m_Action;
    int m_Phase = 0;
};

struct MessageBox : MovraEngine::MovraBehaviour
{
    static constexpr float kTimerSeconds = 30.0f;
    static constexpr int32_t kSleepPriority = 30000;

    MovraEngine::GameObject* singleButtonRow;
    MovraEngine::GameObject* doubleButtonRow;
    MovraEngine::GameObject* tripleButtonRow;
    XUI::UILabel* messageLabel;
    int32_t registryId;
    // The 30-second call's time left (negative: not running).
    float timerLeft;
    // Callbacks live beside the managed object (it has no C++ destructor): keyed by the box.
    int32_t callbackSlot;

    void Construct();
    void Start();
    void Update();
    void OnDestroy();
    void OnDisable() {}

    void ShowSingle();
    void ShowDouble();
    void ShowTriple();
    void OnFirstButton();
    void OnFirstButtonAlt() { OnFirstButton(); }
    void OnSecondButton();
    void Close();
    void CloseAlt() { Close(); }
    void SetText(tressel::String* text);
    void SetFirstCallback(MessageBoxCallback callback);
    void SetSecondCallback(MessageBoxCallback callback);
    // What the 30-second call runs: nothing, so a box that must stay open stays.
    void KeepOpen() {}
    // Advances the 30-second call by `delta` seconds (the engine's frame does it with its delta).
    void StepTimer(float delta);
    bool HasCallbacks();

private:
    void RunAndClose(bool first);
};

// Binds a label two names below its object ("Content/Label").
struct SingleChildBinder : MovraEngine::MovraBehaviour
{
    XUI::UILabel* label;
    void Awake();
    void OnDestroy();
};

// A panel: its root two names below ("Panel/Root"), two groups below that ("Groups/A",
// "Groups/B"), the root's background sprite, two labels per group and two on the root.
struct PanelBinder : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* root;
    MovraEngine::GameObject* groupA;
    MovraEngine::GameObject* groupB;
    XUI::UISprite* background;
    XUI::UILabel* groupATitle;
    XUI::UILabel* groupAValue;
    XUI::UILabel* groupBTitle;
    XUI::UILabel* groupBValue;
    XUI::UILabel* title;
    XUI::UILabel* footer;
    void Awake();
    void OnDestroy();
    void Refresh() {}
    void Hide() {}
};

namespace BoxTexts
{
// Every "\\n" (the stored texts' line break) as a real line break.
std::string ReplaceConfigured(const std::string& text);
// The unsigned 32-bit decimal value, or 0 when the text is not one.
uint32_t ParseUnsigned(const std::string& text);
} // namespace BoxTexts

void LinkMessageBox();
} // namespace Game::Ui
