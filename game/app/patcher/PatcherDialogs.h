#pragma once
// The prompts of the patching flow: the message box of three kinds, the routines that show
// it and wait for the answer, and the two update dialogs. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/app/services/ServiceFrame.h"
#include "game/app/services/SleepRequests.h"
#include "game/ui-toolkit/ValueHolders.h"

namespace Game
{
// The caller keeps the holder and reads the answer after the routine ended.
using XUI::GenericHolder;

// A spawned UI object: the least of the spawner's objects the prompts need.
class SpawnedObject
{
public:
    virtual ~SpawnedObject() = default;
    bool active = false;
    bool destroyed = false;
    std::unique_ptr<KeepAwake> keepAwake;
};

class MessageBox : public SpawnedObject
{
public:
    enum
    {
        kPanelNone = 0,
        kPanelOne = 1,
        kPanelTwoFirst = 2,
        kPanelTwoSecond = 3,
    };
    static MessageBox* Show(const std::string& text, int32_t kind, std::function<void(int32_t)> action);
    static MessageBox* Show(const std::string& text) { return Show(text, 1, nullptr); }

    // Presses button 1 or 2 of the visible panel: the action gets its code, the box hides.
    void Press(int button);
    int32_t CodeOf(int button) const;

    int32_t kind = 0;
    int panel = kPanelNone;
    std::string text;
    int labelOption = 0;
    std::function<void()> button1, button2;
};

// Two-panel dialog of the update routines (yes/no question or fixed two-choice prompt).
class PatchDialog : public SpawnedObject
{
public:
    bool firstPanelActive = false, secondPanelActive = false;
    std::string title, message;
    std::vector<std::function<void()>> yesClicks, noClicks;
    void ClickYes();
    void ClickNo();
};

// The drawn side of the prompts: the player spawns their prefabs when a box or dialog shows
// and removes them when it closes. Without hooks (tests, tools) the prompts stay objects; they
// are answered the same either way.
namespace PromptViewHooks
{
inline std::function<void(SpawnedObject&)> show;
inline std::function<void(SpawnedObject&)> hide;
// True when a drawn prompt's button is under the screen point: that button takes the tap.
inline std::function<bool(float x, float y)> buttonAt;
} // namespace PromptViewHooks

// The spawner of the prompts' prefabs; objects stay until despawned.
namespace PromptSpawner
{
inline constexpr const char* kMessageBoxPrefab = "ui/MessageBox";
inline constexpr const char* kPatchDialogPrefab = "ui/PatchDialog";
MessageBox* SpawnMessageBox();
PatchDialog* SpawnPatchDialog();
void Despawn(SpawnedObject* object);
// Active (shown, not destroyed) boxes, oldest first.
std::vector<MessageBox*> ActiveMessageBoxes();
std::vector<PatchDialog*> ActiveDialogs();
void ResetForTests();
} // namespace PromptSpawner

// Routine states: -2 created, 0 about to start, 1 suspended, -1 finished.
class PatcherRoutine : public Routine
{
public:
    int32_t state = -2;
    void Dispose() { state = -1; }
    void Reset() { throw std::logic_error("not supported"); }
};

class MessageBoxRoutine : public PatcherRoutine
{
public:
    MessageBoxRoutine(std::string text, int32_t kind, std::shared_ptr<GenericHolder<int32_t>> holder)
        : m_Text(std::move(text)), m_Kind(kind), m_Holder(std::move(holder))
    {
    }
    bool MoveNext() override;

private:
    std::string m_Text;
    int32_t m_Kind;
    std::shared_ptr<GenericHolder<int32_t>> m_Holder;
    MessageBox* m_Box = nullptr;
};

class MessageBoxWaitRoutine : public PatcherRoutine
{
public:
    MessageBoxWaitRoutine(std::string text, int32_t kind, std::shared_ptr<GenericHolder<int32_t>> holder)
        : m_Text(std::move(text)), m_Kind(kind), m_Holder(std::move(holder))
    {
    }
    bool MoveNext() override;

private:
    std::string m_Text;
    int32_t m_Kind;
    std::shared_ptr<GenericHolder<int32_t>> m_Holder;
    std::unique_ptr<MessageBoxRoutine> m_Inner;
};

class PromptDialog : public PatcherRoutine
{
public:
    static std::unique_ptr<PromptDialog> Create(std::string title, std::string message,
                                                std::shared_ptr<GenericHolder<bool>> holder);
    PromptDialog(std::string title, std::string message, std::shared_ptr<GenericHolder<bool>> holder)
        : m_Title(std::move(title)), m_Message(std::move(message)), m_Holder(std::move(holder))
    {
    }
    bool MoveNext() override;

private:
    std::string m_Title, m_Message;
    std::shared_ptr<GenericHolder<bool>> m_Holder;
    PatchDialog* m_Dialog = nullptr;
    std::shared_ptr<bool> m_Answered = std::make_shared<bool>(false);
};

class ChoiceDialog : public PatcherRoutine
{
public:
    static std::unique_ptr<ChoiceDialog> Create(std::shared_ptr<GenericHolder<int32_t>> holder);
    explicit ChoiceDialog(std::shared_ptr<GenericHolder<int32_t>> holder) : m_Holder(std::move(holder)) {}
    bool MoveNext() override;

private:
    std::shared_ptr<GenericHolder<int32_t>> m_Holder;
    PatchDialog* m_Dialog = nullptr;
    std::shared_ptr<bool> m_Answered = std::make_shared<bool>(false);
};

class YieldOnceRoutine : public PatcherRoutine
{
public:
    bool MoveNext() override;
};
} // namespace Game
