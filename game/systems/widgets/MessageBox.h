#pragma once
// The behaviour on the game's modal message-box prefab: three button rows, the message
// label, up to two callbacks. It holds a screen-sleep request while it lives and closes on
// any button. Beside it: the child binders of small prefabs and two text functions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UILabel;
struct UISprite;
} // namespace XUI

namespace Game::Ui
{
using MessageBoxCallback = std::function<void()>;
struct MessageBox;

// The box's coroutine: waits its seconds (first step), runs one of the box's own operations
// (second step) and ends. It runs on the box, so it stops with it.
struct DelayedCall : tressel::Object
{
    using Action = void (MessageBox::*)();

    MessageBox* owner;
    float seconds;
    int32_t step;
    tressel::Object* current;
    Action action;

    static DelayedCall* Create(float seconds, MessageBox* owner, Action action);
    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    // Raises NotSupportedException.
    void Reset();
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
    // Callbacks live beside the managed object (it has no C++ destructor): keyed by the box.
    int32_t callbackSlot;

    void Construct();
    void Start();
    void OnDestroy();
    void OnDisable() { OnDestroy(); }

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
