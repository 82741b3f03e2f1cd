/*
 * Shows the patching prompts and turns button presses into answers that polling routines hand back
 * through a shared holder. Spawned objects live in one process-wide list that owns them, so
 * closing a prompt marks it instead of freeing it. A routine's first MoveNext puts up its prompt,
 * later calls return true while it is open, and the first false means that the holder can be read.
 */
#include "game/app/patcher/PatcherDialogs.h"

#include <algorithm>
#include <stdexcept>

namespace Game
{
namespace
{
// Kept for the life of the process: the objects' keep-awake requests must not be withdrawn
// after the sleep registry has gone at exit.
std::vector<std::unique_ptr<SpawnedObject>>& Objects()
{
    static auto* objects = new std::vector<std::unique_ptr<SpawnedObject>>();
    return *objects;
}

void AttachKeepAwake(SpawnedObject& object)
{
    // The screen stays on for 30 seconds, then the system setting holds until it goes.
    object.keepAwake = KeepAwake::Attach(30, 30000, 30000);
}

void ShowDrawn(SpawnedObject& object)
{
    if (PromptViewHooks::show)
        PromptViewHooks::show(object);
}

void HideDrawn(SpawnedObject& object)
{
    if (PromptViewHooks::hide)
        PromptViewHooks::hide(object);
}
} // namespace

MessageBox* PromptSpawner::SpawnMessageBox()
{
    Objects().push_back(std::make_unique<MessageBox>());
    return static_cast<MessageBox*>(Objects().back().get());
}

PatchDialog* PromptSpawner::SpawnPatchDialog()
{
    Objects().push_back(std::make_unique<PatchDialog>());
    return static_cast<PatchDialog*>(Objects().back().get());
}

// Retires the object without freeing it: the list still owns it, so a pointer held elsewhere
// remains valid and reads destroyed as true. Null is ignored.
void PromptSpawner::Despawn(SpawnedObject* object)
{
    if (!object)
        return;
    object->destroyed = true;
    object->active = false;
    if (object->keepAwake)
        object->keepAwake->Destroy();
    HideDrawn(*object);
}

std::vector<MessageBox*> PromptSpawner::ActiveMessageBoxes()
{
    std::vector<MessageBox*> out;
    for (auto& o : Objects())
        if (auto* box = dynamic_cast<MessageBox*>(o.get()); box && box->active && !box->destroyed)
            out.push_back(box);
    return out;
}

std::vector<PatchDialog*> PromptSpawner::ActiveDialogs()
{
    std::vector<PatchDialog*> out;
    for (auto& o : Objects())
        if (auto* d = dynamic_cast<PatchDialog*>(o.get()); d && d->active && !d->destroyed)
            out.push_back(d);
    return out;
}

// Frees the spawned objects themselves, so a pointer handed out earlier, including one held by an
// unfinished routine, dangles afterwards.
void PromptSpawner::ResetForTests() { Objects().clear(); }

MessageBox* MessageBox::Show(const std::string& text, int32_t kind, std::function<void(int32_t)> action)
{
    MessageBox* box = PromptSpawner::SpawnMessageBox();
    AttachKeepAwake(*box);
    box->kind = kind;
    // The button closures hold their own copy of the action, since the box outlives this call.
    // Without an action the buttons stay empty and Press just closes the box.
    auto fire = [action](int32_t code) {
        if (action)
            action(code);
    };
    switch (kind)
    {
    case 1:
        box->panel = kPanelOne;
        if (action)
            box->button1 = [fire] { fire(1); };
        break;
    case 2:
        box->panel = kPanelTwoFirst;
        if (action)
        {
            box->button1 = [fire] { fire(2); };
            box->button2 = [fire] { fire(3); };
        }
        break;
    case 3:
        box->panel = kPanelTwoSecond;
        if (action)
        {
            box->button1 = [fire] { fire(1); };
            box->button2 = [fire] { fire(4); };
        }
        break;
    default:
        // An unknown kind returns the box inactive and undrawn. With kind 7, MessageBoxRoutine
        // sees an inactive box in the same MoveNext, ends at once and leaves 0 in the holder.
        return box;
    }
    box->labelOption = 1;
    box->text = text;
    box->active = true;
    ShowDrawn(*box);
    return box;
}

// Must mirror the codes wired in Show. For kinds 2 and 3 any button other than 1 counts as the
// second, so kind 3 gives 1 or 4; 0 means there is no code.
int32_t MessageBox::CodeOf(int button) const
{
    switch (kind)
    {
    case 1: return button == 1 ? 1 : 0;
    case 2: return button == 1 ? 2 : 3;
    case 3: return button == 1 ? 1 : 4;
    default: return 0;
    }
}

void MessageBox::Press(int button)
{
    if (!active || destroyed)
        return;
    if (kind == 1 && button != 1)
        return;
    const auto& act = button == 1 ? button1 : button2;
    if (act)
        act();
    // Cleared after the action has run, so a routine that sees the box inactive finds the answer
    // already in its holder.
    active = false;
    HideDrawn(*this);
}

void PatchDialog::ClickYes()
{
    for (auto& f : yesClicks)
        f();
}

void PatchDialog::ClickNo()
{
    for (auto& f : noClicks)
        f();
}

bool MessageBoxRoutine::MoveNext()
{
    if (state == -1)
        return false;
    if (state == -2 || state == 0)
    {
        state = 1;
        if (m_Holder)
            m_Holder->value = 0;
        // The closure captures the holder rather than the routine, because the box can outlive the
        // routine.
        auto holder = m_Holder;
        m_Box = MessageBox::Show(m_Text, m_Kind, [holder](int32_t code) {
            if (holder)
                holder->value = code;
        });
    }
    if (m_Box && m_Box->active && !m_Box->destroyed)
        return true;
    state = -1;
    return false;
}

bool MessageBoxWaitRoutine::MoveNext()
{
    if (state == -1)
        return false;
    if (!m_Inner)
    {
        state = 1;
        m_Inner = std::make_unique<MessageBoxRoutine>(m_Text, m_Kind, m_Holder);
    }
    bool more;
    try
    {
        more = m_Inner->MoveNext();
    }
    catch (...)
    {
        m_Inner->Dispose();
        throw;
    }
    if (more)
        return true;
    m_Inner->Dispose();
    state = -1;
    return false;
}

std::unique_ptr<PromptDialog> PromptDialog::Create(std::string title, std::string message,
                                                   std::shared_ptr<GenericHolder<bool>> holder)
{
    return std::make_unique<PromptDialog>(std::move(title), std::move(message), std::move(holder));
}

// Polls the flag that the click handlers set. The holder must not be null here, unlike in
// MessageBoxRoutine, as it is written without a check.
bool PromptDialog::MoveNext()
{
    if (state == -1)
        return false;
    if (!m_Dialog)
    {
        state = 1;
        m_Dialog = PromptSpawner::SpawnPatchDialog();
        AttachKeepAwake(*m_Dialog);
        m_Dialog->active = true;
        m_Dialog->firstPanelActive = false;
        m_Dialog->secondPanelActive = true;
        m_Dialog->title = m_Title;
        m_Dialog->message = m_Message;
        *m_Answered = false;
        m_Holder->value = false;
        auto answered = m_Answered;
        auto holder = m_Holder;
        m_Dialog->yesClicks.push_back([answered, holder] {
            *answered = true;
            holder->value = true;
        });
        m_Dialog->noClicks.push_back([answered, holder] {
            *answered = true;
            holder->value = false;
        });
        ShowDrawn(*m_Dialog);
        return true;
    }
    // A click takes effect at the next MoveNext; until then a second click overwrites the first,
    // so yes followed by no ends as false.
    if (!*m_Answered)
        return true;
    PromptSpawner::Despawn(m_Dialog);
    state = -1;
    return false;
}

std::unique_ptr<ChoiceDialog> ChoiceDialog::Create(std::shared_ptr<GenericHolder<int32_t>> holder)
{
    return std::make_unique<ChoiceDialog>(std::move(holder));
}

// Runs like PromptDialog, but with the first panel and a number for the answer: 1 for yes, 2 for
// no, 0 until a click.
bool ChoiceDialog::MoveNext()
{
    if (state == -1)
        return false;
    if (!m_Dialog)
    {
        state = 1;
        m_Dialog = PromptSpawner::SpawnPatchDialog();
        AttachKeepAwake(*m_Dialog);
        m_Dialog->active = true;
        m_Dialog->firstPanelActive = true;
        m_Dialog->secondPanelActive = false;
        *m_Answered = false;
        m_Holder->value = 0;
        auto answered = m_Answered;
        auto holder = m_Holder;
        m_Dialog->yesClicks.push_back([answered, holder] {
            *answered = true;
            holder->value = 1;
        });
        m_Dialog->noClicks.push_back([answered, holder] {
            *answered = true;
            holder->value = 2;
        });
        ShowDrawn(*m_Dialog);
        return true;
    }
    if (!*m_Answered)
        return true;
    PromptSpawner::Despawn(m_Dialog);
    state = -1;
    return false;
}

// Returns true on the first call and false from then on, so its driver waits exactly one step.
bool YieldOnceRoutine::MoveNext()
{
    if (state == -2 || state == 0)
    {
        state = 1;
        return true;
    }
    state = -1;
    return false;
}
} // namespace Game
