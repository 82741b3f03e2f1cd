/*
 * Turns the update service's XML messages into callbacks and runs the start-up's native update on
 * top of them. Requests go out as text lines through a sink; answers come back as method calls on
 * one engine object, are parsed and reach whichever callback is installed. The coroutines install
 * those callbacks, let them write into shared holders and poll the holders once per frame. The
 * callbacks are static and so shared by the whole program, which is why one update runs at a time
 * and they are cleared when it ends.
 */
#include "game/systems/boot/flow/NativeUpdateBridge.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "game/systems/data/XmlNodes.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace Game::Boot
{
namespace
{
// Set by EnsureInstance and not owned here: the component belongs to its engine object. It stays
// null when the component could not be added.
NativeUpdateBridge* g_Instance = nullptr;
// Records that creation was attempted, not that it succeeded.
bool g_Created = false;
// Where request lines are sent; while it is null, requests are just logged.
NativeUpdateBridge::RequestSink g_Sink = nullptr;

// The message's child names (shared ones between the plain and the item messages).
constexpr const char* kCheckNames[6] = {"value1", "value2", "value3", "value4", "value5", "value6"};
constexpr const char* kDoneName = "done";
constexpr const char* kTotalName = "total";
constexpr const char* kKindName = "kind";
constexpr const char* kCodeName = "code";
constexpr const char* kMessageName = "message";
constexpr const char* kItemName = "item";

// Each unit is 1024 times the one before; FormatByteSize must keep its index below 4.
constexpr const char* kUnits[4] = {"B", "KB", "MB", "GB"};

// The handler's log line (its prefix and the text) comes before any check of the text.
XmlNode ParseMessage(const char* prefix, tressel::String* text)
{
    // A null message and an empty one are both logged with no text after the prefix, but they
    // throw different errors.
    const std::string xml = text != nullptr ? tressel::StringToUtf8(text) : std::string();
    Host().Log(std::string("native update: ") + prefix + " " + xml);
    if (text == nullptr)
        throw std::runtime_error("native update: no message");
    if (xml.empty())
        throw std::runtime_error("native update: empty message");
    std::string error;
    std::optional<XmlNode> root = XmlNode::Parse(xml, error);
    if (!root)
        throw std::runtime_error("native update: the message does not parse: " + error);
    // The optional is a local about to go away, so the parsed tree is moved out of it instead of
    // copied.
    return std::move(*root);
}

// Tells a missing child from an empty one: the first throws, the second gives an empty string.
std::string Child(const XmlNode& root, const char* name)
{
    const XmlNode* child = root.FirstChild(name);
    if (child == nullptr)
        throw std::runtime_error(std::string("native update: the message has no ") + name);
    return child->text.value_or(std::string());
}

// An empty child counts as 0. Otherwise the text must be a decimal number up to its last
// character: "42" passes, while "42 KB" and values beyond 64 bits throw.
int64_t Int64(const XmlNode& root, const char* name)
{
    const std::string text = Child(root, name);
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE)
        throw std::runtime_error(std::string("native update: ") + name + " is not a number: " + text);
    return static_cast<int64_t>(value);
}

// Parsed as 64 bits first so that an oversized value is noticed and not cut: 2147483648 throws,
// 2147483647 passes.
int32_t Int32(const XmlNode& root, const char* name)
{
    const int64_t value = Int64(root, name);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw std::runtime_error(std::string("native update: ") + name + " is out of range");
    return static_cast<int32_t>(value);
}

// Replacing a callback also releases what it captured, such as the view held by the progress
// handlers.
void ClearAllCallbacks()
{
    NativeUpdateBridge::onCheckResult = nullptr;
    NativeUpdateBridge::onProgress = nullptr;
    NativeUpdateBridge::onState = nullptr;
    NativeUpdateBridge::onItemProgress = nullptr;
    NativeUpdateBridge::onItemState = nullptr;
}

// The receiving object is created before the line goes out, so an answer has somewhere to arrive.
// The same text serves as the log line and as the request.
void Request(const char* line)
{
    NativeUpdateBridge::EnsureInstance();
    Host().Log(line);
    if (g_Sink != nullptr)
        g_Sink(line);
}
} // namespace

void NativeUpdateBridge::EnsureInstance()
{
    if (g_Created)
        return;
    // Set before the object is made, so a failed or nested attempt does not create a second one.
    g_Created = true;
    // Not kept across scene loads: a load destroys the object and the service's messages then
    // find no receiver.
    MovraEngine::GameObject* holder = MovraEngine::GameObject::New(kObjectName);
    g_Instance = holder->AddComponent<NativeUpdateBridge>();
}

NativeUpdateBridge& NativeUpdateBridge::GetInstance()
{
    EnsureInstance();
    // The engine refused the component: the run time's error rather than a null bridge.
    if (g_Instance == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return *g_Instance;
}

bool NativeUpdateBridge::Created() { return g_Created; }
void NativeUpdateBridge::RequestCheck() { Request("native update: check requested"); }
void NativeUpdateBridge::RequestUpdate() { Request("native update: update requested"); }
void NativeUpdateBridge::RequestConfirmedUpdate() { Request("native update: confirmed update requested"); }
void NativeUpdateBridge::SetRequestSink(RequestSink sink) { g_Sink = sink; }
NativeUpdateBridge::RequestSink NativeUpdateBridge::GetRequestSink() { return g_Sink; }

// Drops the callbacks and the sink. The created flag and the instance stay, so a later request
// does not build another object.
void NativeUpdateBridge::ResetForTests()
{
    ClearAllCallbacks();
    g_Sink = nullptr;
}

// All six values are read before the callback is looked at, so a malformed message throws even
// when nobody is listening, and a handler never sees a partly read result.
void NativeUpdateBridge::OnCheckResultMessage(tressel::String* xml)
{
    const XmlNode root = ParseMessage("check result", xml);
    const int64_t v1 = Int64(root, kCheckNames[0]);
    const std::string v2 = Child(root, kCheckNames[1]);
    const int64_t v3 = Int64(root, kCheckNames[2]);
    const int32_t v4 = Int32(root, kCheckNames[3]);
    const std::string v5 = Child(root, kCheckNames[4]);
    const int32_t v6 = Int32(root, kCheckNames[5]);
    // A copy runs: a handler may clear the callbacks while it runs.
    if (auto callback = onCheckResult)
        callback(v1, v2, v3, v4, v5, v6);
}

void NativeUpdateBridge::OnProgressMessage(tressel::String* xml)
{
    const XmlNode root = ParseMessage("progress", xml);
    const int64_t done = Int64(root, kDoneName), total = Int64(root, kTotalName);
    // A copy runs: a handler may clear the callbacks while it runs.
    if (auto callback = onProgress)
        callback(done, total);
}

void NativeUpdateBridge::OnStateMessage(tressel::String* xml)
{
    const XmlNode root = ParseMessage("state", xml);
    const int32_t kind = Int32(root, kKindName), code = Int32(root, kCodeName);
    const std::string message = Child(root, kMessageName);
    // A copy runs: a handler may clear the callbacks while it runs.
    if (auto callback = onState)
        callback(kind, code, message);
}

// The item messages share the child names of the plain ones and add the item's name, which is
// passed on as the first argument.
void NativeUpdateBridge::OnItemProgressMessage(tressel::String* xml)
{
    const XmlNode root = ParseMessage("item progress", xml);
    const std::string item = Child(root, kItemName);
    const int64_t done = Int64(root, kDoneName), total = Int64(root, kTotalName);
    // A copy runs: a handler may clear the callbacks while it runs.
    if (auto callback = onItemProgress)
        callback(item, done, total);
}

void NativeUpdateBridge::OnItemStateMessage(tressel::String* xml)
{
    const XmlNode root = ParseMessage("item state", xml);
    const std::string item = Child(root, kItemName);
    const int32_t kind = Int32(root, kKindName), code = Int32(root, kCodeName);
    const std::string message = Child(root, kMessageName);
    // A copy runs: a handler may clear the callbacks while it runs.
    if (auto callback = onItemState)
        callback(item, kind, code, message);
}

void NativeUpdateBridge::ClearCallbacks() { ClearAllCallbacks(); }

// Scales by 1024 and prints two decimals: 3145728 becomes 3072 and then 3, giving "3.00 MB".
// Values below 1024, negative ones included, stay in B. The unit is chosen before rounding, so
// 1048575 prints as "1024.00 KB".
std::string NativeUpdateBridge::FormatByteSize(int64_t bytes)
{
    double x = static_cast<double>(bytes);
    int unit = 0;
    if (bytes >= 1024)
    {
        do
        {
            // Stops at the last unit without scaling further, so larger sizes grow in GB: five
            // times 1024 GB prints as "5120.00 GB".
            if (unit + 1 >= 4)
                break;
            // The factor is 1/1024, a power of two, so the scaling itself adds no rounding error.
            x *= 0.0009765625;
            ++unit;
        } while (x >= 1024.0);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", x, kUnits[unit]);
    return text;
}

std::string NativeUpdateBridge::FormatTransferText(int64_t done, int64_t total)
{
    return FormatByteSize(done) + " / " + FormatByteSize(total);
}

// ---- the coroutines ------------------------------------------------------------------

namespace
{
using ResultRef = std::shared_ptr<GenericHolder<StepResult>>;

// As with the other boot boxes, the answer holder is not kept: callers wait for the box to end and
// do not read an answer.
std::unique_ptr<Routine> FailureBox(const std::string& text)
{
    return Host().MessageBox(text, 0, std::make_shared<GenericHolder<int32_t>>());
}

// Requests a check and waits until the answer arrives or the timeout passes. Both cases end the
// routine in the same way; the caller tells them apart by the result's received flag.
class WaitForCheckResultRoutine : public BootRoutine
{
public:
    WaitForCheckResultRoutine(std::shared_ptr<NativeUpdateBridge::CheckResult> result, float timeout,
                              NativeUpdateBridge* bridge)
        : m_Result(std::move(result)), m_Timeout(timeout), m_Bridge(bridge)
    {
    }

protected:
    bool Step() override
    {
        if (state == 0)
        {
            m_Result->received = false;
            NativeUpdateBridge::RequestCheck();
            *m_Arrived = false;
            // The handler captures these shared holders and not the routine, so it stays valid if
            // it is called after the routine has been destroyed.
            auto arrived = m_Arrived;
            auto result = m_Result;
            m_Bridge->onCheckResult = [arrived, result](int64_t v1, const std::string& v2, int64_t v3, int32_t v4,
                                                        const std::string& v5, int32_t v6) {
                result->value1 = v1;
                result->value2 = v2;
                result->value3 = v3;
                result->value4 = v4;
                result->value5 = v5;
                result->value6 = v6;
                *arrived = true;
            };
            m_Start = Host().Now();
            state = 1;
        }
        // Arrival is tested before the timeout, so an answer that came in during the last frame
        // still counts. The received flag is set here and not in the handler.
        if (*m_Arrived)
        {
            m_Result->received = true;
            return false;
        }
        if (Host().Now() - m_Start > m_Timeout)
        {
            // Removing the handler keeps a late answer from overwriting a result the caller has
            // already treated as missing.
            m_Bridge->onCheckResult = nullptr;
            return false;
        }
        return Yield();
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<WaitForCheckResultRoutine>(m_Result, m_Timeout, m_Bridge);
    }

private:
    std::shared_ptr<NativeUpdateBridge::CheckResult> m_Result;
    float m_Timeout;
    NativeUpdateBridge* m_Bridge;
    std::shared_ptr<bool> m_Arrived = std::make_shared<bool>(false);
    double m_Start = 0.0;
};

// Shows the service's transfer in the view until a state message settles it. A finished transfer
// ends the routine and the start-up goes on; a failure, or silence from the service, shows a box
// and then waits for good.
class ShowUpdateProgressRoutine : public BootRoutine
{
public:
    ShowUpdateProgressRoutine(ViewRef view, NativeUpdateBridge* bridge) : m_View(std::move(view)), m_Bridge(bridge) {}

protected:
    // Written by the callbacks and polled by Step. It is held through a shared pointer so that the
    // callbacks can outlive the routine.
    struct Shared
    {
        bool done = false, finished = false, stateSeen = false;
        std::string message;
    };
    bool Step() override
    {
        GameText& texts = GameText::Instance();
        switch (state)
        {
        case 0:
        {
            m_View->statusLabel.Set(texts.GetText(Keys::kPreparing));
            m_Shared = std::make_shared<Shared>();
            auto shared = m_Shared;
            ViewRef view = m_View;
            NativeUpdateBridge* bridge = m_Bridge;
            auto onState = [shared, view, bridge](int32_t kind, int32_t code, const std::string& text) {
                // Any state message counts as a sign of life and switches the timeout off,
                // including kinds other than 4 and 5, which change nothing else.
                shared->stateSeen = true;
                GameText& t = GameText::Instance();
                if (kind == 4)
                {
                    view->statusLabel.Set(t.GetText(Keys::kFinished));
                    view->progressBar.Set(1.0f);
                    view->sizeLabel.Set("");
                    // No service here restarts the client after its transfer: waiting for good would
                    // hang the start-up, so the flow goes on.
                    shared->finished = true;
                    shared->done = true;
                }
                else if (kind == 5)
                {
                    Host().LogWarning("native update: failed (kind " + std::to_string(kind) + ", code " +
                                      std::to_string(code) + "): " + text);
                    // No further messages should alter the view after a failure. This clears the
                    // callback that is running now, which works because the message method calls a
                    // copy of it.
                    bridge->ClearCallbacks();
                    std::string format = t.GetText(Keys::kFailureFormat);
                    const size_t mark = format.find("{0}");
                    // The first "{0}" is replaced by the service's text; a format without it is
                    // used as it stands. With "Failed: {0}" and "disk full" the box reads "Failed:
                    // disk full".
                    if (mark != std::string::npos)
                        format.replace(mark, 3, text);
                    // An empty text leaves the message empty, which makes the box below fall back
                    // to the general failure text.
                    shared->message = text.empty() ? std::string() : format;
                    shared->done = true;
                }
            };
            auto onProgress = [view](const char* key, int64_t done, int64_t total) {
                view->statusLabel.Set(GameText::Instance().GetText(key));
                // The divisor is at least 1, so an unknown total of 0 does not divide by zero.
                // With 512 of 2048 the bar stands at 0.25 and the label reads "512.00 B / 2.00
                // KB".
                view->progressBar.Set(static_cast<float>(done) / static_cast<float>(total > 1 ? total : 1));
                view->sizeLabel.Set(NativeUpdateBridge::FormatTransferText(done, total));
            };
            m_Bridge->onState = onState;
            m_Bridge->onProgress = [onProgress](int64_t done, int64_t total) {
                onProgress(Keys::kProgress, done, total);
            };
            // Item messages drive the same labels and flags, and the item's name is dropped. A
            // state of kind 4 or 5 for one item therefore settles the whole wait.
            m_Bridge->onItemState = [onState](const std::string&, int32_t kind, int32_t code, const std::string& text) {
                onState(kind, code, text);
            };
            m_Bridge->onItemProgress = [onProgress](const std::string&, int64_t done, int64_t total) {
                onProgress(Keys::kItemProgress, done, total);
            };
            m_Start = Host().Now();
            state = 1;
            [[fallthrough]];
        }
        case 1:
            if (!m_Shared->done)
            {
                // A service that never reports a state would leave "preparing" up for good.
                if (m_Shared->stateSeen || Host().Now() - m_Start <= NativeUpdateBridge::kStateTimeout)
                    return Yield();
                Host().LogWarning("native update: no state event within 10 seconds");
                m_Bridge->ClearCallbacks();
            }
            // A timeout arrives here with finished still false and no message, so it takes the
            // failure path with the general text.
            if (m_Shared->finished)
                return false;
            Run(FailureBox(m_Shared->message.empty() ? texts.GetText(Keys::kGeneralFailure) : m_Shared->message));
            state = 2;
            [[fallthrough]];
        case 2:
            if (StepInner())
                return true;
            state = 3;
            [[fallthrough]];
        default: return Yield(kWaitForever);
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<ShowUpdateProgressRoutine>(m_View, m_Bridge);
    }

private:
    ViewRef m_View;
    NativeUpdateBridge* m_Bridge;
    std::shared_ptr<Shared> m_Shared;
    double m_Start = 0.0;
};

// Asks the service whether an update exists, lets the player choose, and then requests the update
// and shows it. The holder starts at None and becomes Failed when the player turns the update
// down. A missing answer or a refusal by the service blocks the start-up behind a box.
class CheckAndUpdateRoutine : public BootRoutine
{
public:
    CheckAndUpdateRoutine(ServerEntry entry, ViewRef view, ResultRef result, NativeUpdateBridge* bridge)
        : m_Entry(std::move(entry)), m_View(std::move(view)), m_Result(std::move(result)), m_Bridge(bridge)
    {
    }

protected:
    enum
    {
        kStart = 0,
        kWaiting = 1,
        kInBox = 2,
        kInChoice = 3,
        kInConfirm = 4,
        kInProgress = 5,
        kForever = 6,
    };
    bool Step() override
    {
        GameText& texts = GameText::Instance();
        switch (state)
        {
        case kStart:
            m_Result->value = StepResult::None;
            // A new result object for this run, shared with the handler that fills it and read
            // here once the wait has ended.
            m_Check = std::make_shared<NativeUpdateBridge::CheckResult>();
            Run(m_Bridge->WaitForCheckResult(m_Check, 10.0f));
            state = kWaiting;
            [[fallthrough]];
        case kWaiting:
            if (StepInner())
                return true;
            if (!m_Check->received)
            {
                Host().LogWarning("native update: no check result within 10 seconds");
                Run(FailureBox(texts.GetText(Keys::kGeneralFailure)));
                state = kInBox;
                // The box is stepped in this same frame. If it yields, its wait is passed on; if
                // it ended at once, Step would go on at kInBox.
                return StepInner() || Step();
            }
            Host().Log("native update: check result received");
            // A value6 of 0 is taken as a refusal, and the choice dialog is then not shown at all.
            if (m_Check->value6 == 0)
            {
                Host().LogWarning("native update: the service declines the update");
                Run(FailureBox(texts.GetText(Keys::kDeclined)));
                state = kInBox;
                return StepInner() || Step();
            }
            m_Choice = std::make_shared<GenericHolder<int32_t>>();
            Run(Host().ChoiceDialog(m_Choice));
            state = kInChoice;
            [[fallthrough]];
        case kInChoice:
            if (StepInner())
                return true;
            // Choice 1 needs a second confirmation before anything is requested. Request handles
            // the other values: 2 goes ahead and the rest end as Failed.
            if (m_Choice->value == 1)
            {
                m_Confirm = std::make_shared<GenericHolder<bool>>();
                Run(GameText::Instance().AskUpdateOnce(m_Confirm));
                state = kInConfirm;
                return StepInner() || Step();
            }
            return Request();
        case kInConfirm:
            if (StepInner())
                return true;
            if (!m_Confirm->value)
            {
                m_Result->value = StepResult::Failed;
                return false;
            }
            return Request();
        // Ends together with the progress routine and leaves the holder at None.
        case kInProgress: return StepInner();
        case kInBox:
            if (StepInner())
                return true;
            state = kForever;
            [[fallthrough]];
        default: return Yield(kWaitForever);
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<CheckAndUpdateRoutine>(m_Entry, m_View, m_Result, m_Bridge);
    }

private:
    // Inside this class the name means this method, not the free function that sends a line. It
    // reads the choice once more to select the request, so m_Choice must be filled before it is
    // called.
    bool Request()
    {
        if (m_Choice->value == 1)
            NativeUpdateBridge::RequestConfirmedUpdate();
        else if (m_Choice->value == 2)
            NativeUpdateBridge::RequestUpdate();
        else
        {
            m_Result->value = StepResult::Failed;
            return false;
        }
        Run(m_Bridge->ShowUpdateProgress(m_View));
        state = kInProgress;
        // The progress routine runs its first step now, which installs its callbacks in the same
        // frame as the request.
        return StepInner();
    }

    ServerEntry m_Entry;
    ViewRef m_View;
    ResultRef m_Result;
    NativeUpdateBridge* m_Bridge;
    std::shared_ptr<NativeUpdateBridge::CheckResult> m_Check;
    std::shared_ptr<GenericHolder<int32_t>> m_Choice;
    std::shared_ptr<GenericHolder<bool>> m_Confirm;
};

// The variant without a check: it requests the update at once and then follows the progress
// routine. The holder is reset to None and not written again.
class StartUpdateRoutine : public BootRoutine
{
public:
    StartUpdateRoutine(ServerEntry entry, ViewRef view, ResultRef result, NativeUpdateBridge* bridge)
        : m_Entry(std::move(entry)), m_View(std::move(view)), m_Result(std::move(result)), m_Bridge(bridge)
    {
    }

protected:
    bool Step() override
    {
        if (state == 0)
        {
            m_Result->value = StepResult::None;
            NativeUpdateBridge::RequestUpdate();
            Run(m_Bridge->ShowUpdateProgress(m_View));
            state = 1;
        }
        return StepInner();
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<StartUpdateRoutine>(m_Entry, m_View, m_Result, m_Bridge);
    }

private:
    ServerEntry m_Entry;
    ViewRef m_View;
    ResultRef m_Result;
    NativeUpdateBridge* m_Bridge;
};

// The entry point for both native kinds. It picks the checked or the direct routine, steps it to
// its end and then removes the callbacks that routine installed.
class RunUpdateRoutine : public BootRoutine
{
public:
    RunUpdateRoutine(bool checked, ServerEntry entry, ViewRef view, ResultRef result)
        : m_Checked(checked), m_Entry(std::move(entry)), m_View(std::move(view)), m_Result(std::move(result))
    {
    }

protected:
    bool Step() override
    {
        if (state == 0)
        {
            Host().Log(m_Checked ? "native update: checked update" : "native update: direct update");
            // The bridge is fetched on the first step and not in the constructor, so building or
            // cloning the routine does not create the engine object.
            NativeUpdateBridge& bridge = NativeUpdateBridge::GetInstance();
            Run(m_Checked ? bridge.CheckAndUpdate(m_Entry, m_View, m_Result)
                          : bridge.StartUpdateAndShowProgress(m_Entry, m_View, m_Result));
            state = 1;
        }
        if (StepInner())
            return true;
        // Reached when the nested routine has ended. The handlers hold references to the view, so
        // leaving them installed would keep the view alive and let later messages write to it.
        NativeUpdateBridge::GetInstance().ClearCallbacks();
        return false;
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<RunUpdateRoutine>(m_Checked, m_Entry, m_View, m_Result);
    }

private:
    bool m_Checked;
    ServerEntry m_Entry;
    ViewRef m_View;
    ResultRef m_Result;
};
} // namespace

// The routines made by these member functions keep a plain pointer to the bridge and do not own
// it, so the bridge must outlive them.
std::unique_ptr<BootRoutine> NativeUpdateBridge::WaitForCheckResult(std::shared_ptr<CheckResult> result, float timeout)
{
    return std::make_unique<WaitForCheckResultRoutine>(std::move(result), timeout, this);
}
std::unique_ptr<BootRoutine> NativeUpdateBridge::CheckAndUpdate(ServerEntry entry, ViewRef view, ResultRef result)
{
    return std::make_unique<CheckAndUpdateRoutine>(std::move(entry), std::move(view), std::move(result), this);
}
std::unique_ptr<BootRoutine> NativeUpdateBridge::ShowUpdateProgress(ViewRef view)
{
    return std::make_unique<ShowUpdateProgressRoutine>(std::move(view), this);
}
std::unique_ptr<BootRoutine> NativeUpdateBridge::StartUpdateAndShowProgress(ServerEntry entry, ViewRef view,
                                                                            ResultRef result)
{
    return std::make_unique<StartUpdateRoutine>(std::move(entry), std::move(view), std::move(result), this);
}
// Static, unlike the functions above: no bridge has to exist yet, because the routine fetches one
// itself when it first runs.
std::unique_ptr<BootRoutine> NativeUpdateBridge::RunCheckedUpdate(ServerEntry entry, ViewRef view, ResultRef result)
{
    return std::make_unique<RunUpdateRoutine>(true, std::move(entry), std::move(view), std::move(result));
}
std::unique_ptr<BootRoutine> NativeUpdateBridge::RunDirectUpdate(ServerEntry entry, ViewRef view, ResultRef result)
{
    return std::make_unique<RunUpdateRoutine>(false, std::move(entry), std::move(view), std::move(result));
}

namespace
{
// Constructed during static initialization, which makes the class known to the run time by name.
// The service's messages reach the component through the method names given here, so a name must
// match the one the sender uses.
tressel::ClassDef<NativeUpdateBridge, MovraEngine::MovraBehaviour> s_NativeUpdateBridge(
    "Game.dll", "Game", "NativeUpdateBridge", [](tressel::ClassBuilder<NativeUpdateBridge>& c) {
        c.Method<&NativeUpdateBridge::OnCheckResultMessage>(NativeUpdateBridge::kCheckResultMethod);
        c.Method<&NativeUpdateBridge::OnProgressMessage>(NativeUpdateBridge::kProgressMethod);
        c.Method<&NativeUpdateBridge::OnStateMessage>(NativeUpdateBridge::kStateMethod);
        c.Method<&NativeUpdateBridge::OnItemProgressMessage>(NativeUpdateBridge::kItemProgressMethod);
        c.Method<&NativeUpdateBridge::OnItemStateMessage>(NativeUpdateBridge::kItemStateMethod);
        c.Method<&NativeUpdateBridge::ClearCallbacks>("ClearCallbacks");
    });
} // namespace
} // namespace Game::Boot
