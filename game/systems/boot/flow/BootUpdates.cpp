// The update step runner, the full-client download, the patch run and the blocking notice.
#include <cstdlib>
#include <stdexcept>

#include "game/systems/boot/flow/BootFlow.h"
#include "game/systems/boot/flow/NativeUpdateBridge.h"

namespace Game::Boot
{
namespace
{
using ResultRef = std::shared_ptr<GenericHolder<StepResult>>;

// The answer holder is made here and none of the callers gets hold of it, so they learn nothing
// from the box except that its routine has ended.
std::unique_ptr<Routine> Box(const std::string& text, int32_t style)
{
    return Host().MessageBox(text, style, std::make_shared<GenericHolder<int32_t>>());
}

bool IsWebAddress(const std::string& url)
{
    auto startsWith = [&url](const char* prefix) { return url.rfind(prefix, 0) == 0; };
    return startsWith("http:") || startsWith("https:");
}

// Fetches a full client through the host's ClientUpdater and mirrors its progress into the view.
// The routine ends on an unsupported platform, on a started update on platform 2 and on result
// codes without a branch of their own. The outcomes that show a closing box stay in an endless
// wait, so the caller does not resume after them.
class FullClientDownloadRoutine : public BootRoutine
{
public:
    FullClientDownloadRoutine(ResultRef result, ViewRef view, ServerEntry entry)
        : m_Result(std::move(result)), m_View(std::move(view)), m_Entry(std::move(entry))
    {
    }

protected:
    enum
    {
        kStart = 0,
        kStarting = 1,
        kPolling = 2,
        kInNotSupported = 3,
        kInFinal = 4,
        kForever = 5,
    };
    bool Step() override
    {
        BootHost& host = Host();
        GameText& texts = GameText::Instance();
        ClientUpdater& updater = host.Updater();
        switch (state)
        {
        case kStart:
        {
            // The holder is shared with the caller, so a value left by an earlier step is cleared
            // before anything else happens.
            m_Result->value = StepResult::None;
            const int32_t platform = host.Platform();
            if (platform == 2 || platform == 11 || platform == 7)
            {
                // Nothing has been handed to the updater yet: the request is built and started
                // when the routine is resumed on the next frame.
                state = kStarting;
                return Yield();
            }
            m_View->statusLabel.Set(texts.GetText(Keys::kNotSupportedStatus));
            Run(Box(texts.GetText(Keys::kNotSupported), 1));
            state = kInNotSupported;
            [[fallthrough]];
        }
        // Reached by fallthrough in the same frame as the box is created, and again on each later
        // frame until the box ends. Failed is written after that, so the holder still reads None
        // while the box is up.
        case kInNotSupported:
            if (StepInner())
                return true;
            m_Result->value = StepResult::Failed;
            return false;
        case kStarting:
        {
            // The entry's two generic text fields carry the download here: updateText1 is the
            // address and updateText2 the checksum. An absent checksum is passed on as an empty
            // string.
            ClientUpdateRequest request;
            request.dataFolder = host.DataFolder();
            request.texts = texts.Table();
            request.version = m_Entry.version;
            request.url = m_Entry.updateText1;
            request.md5 = m_Entry.updateText2.value_or(std::string());
            request.folder = GetUpdateFolder();
            updater.SetRequest(request);
            // The error callback captures nothing and looks the host up when it is called, so it
            // does not depend on this routine still being alive.
            updater.Start([](const std::exception& e) { Host().LogException(e.what()); });
            m_Countdown = 2;
            state = kPolling;
            [[fallthrough]];
        }
        case kPolling:
            // The countdown falls only on frames where the updater is idle, which gives the view
            // two more refreshes after the work stops. Idle frame one takes it from 2 to 1, idle
            // frame two from 1 to 0, and the frame after that reads the result.
            if (m_Countdown >= 1)
            {
                if (!updater.IsRunning())
                    --m_Countdown;
                const double progress = updater.Progress();
                m_View->progressBar.Set(static_cast<float>(progress));
                m_View->statusLabel.Set(updater.StatusText());
                const int64_t total = updater.TotalBytes();
                // An unknown total (below 1) leaves the label empty. Otherwise the received size
                // is derived from the fraction: a total of 2048 at progress 0.5 gives 1024, shown
                // as "1.00 KB / 2.00 KB".
                m_View->sizeLabel.Set(total < 1 ? std::string()
                                                : NativeUpdateBridge::FormatTransferText(
                                                      static_cast<int64_t>(static_cast<double>(total) * progress),
                                                      total));
                return Yield();
            }
            {
                const int32_t code = updater.GetResult();
                // Ok is stored before the code is examined, so it stands for each outcome below.
                // The caller can act on it where this routine returns false; after a box the flow
                // never comes back to the caller.
                m_Result->value = StepResult::Ok;
                const int32_t platform = host.Platform();
                if (code == ClientUpdater::kNoSpace)
                    Run(Box(texts.GetText(Keys::kNoStorage), 0));
                else if (code == ClientUpdater::kFailed)
                    Run(Box(texts.GetText(Keys::kGeneralFailure), 0));
                else if (code == ClientUpdater::kStarted && platform == 2)
                {
                    // The routine ends here instead of waiting, so the caller may still run for as
                    // long as the host takes to quit.
                    host.Quit();
                    return false;
                }
                else if (code == ClientUpdater::kStarted && (platform == 7 || platform == 11))
                    Run(Box(texts.GetText(Keys::kFinished), 0));
                else
                    return false;
                // Set once a box is running. The branches without a box have already returned, so
                // kInFinal has a nested routine to step when it is first entered.
                state = kInFinal;
            }
            [[fallthrough]];
        case kInFinal:
            if (StepInner())
                return true;
            state = kForever;
            [[fallthrough]];
        // The state stays at kForever, so if the engine wait is ever resumed, the routine asks for
        // the same wait again.
        default: return Yield(kWaitForever);
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        // The copy starts from the constructor arguments with its own countdown, but it shares the
        // result holder and the view with this object.
        return std::make_unique<FullClientDownloadRoutine>(m_Result, m_View, m_Entry);
    }

private:
    ResultRef m_Result;
    ViewRef m_View;
    ServerEntry m_Entry;
    // Idle frames still to be drawn before the result is read; set to 2 when the updater is
    // started.
    int m_Countdown = 0;
};

// Runs one update entry: its kind selects a nested routine, which is then stepped to its end.
// Download and native kinds hand control back to the caller afterwards; page and text kinds block
// the start-up for good once their box ends.
class UpdateStepRunnerRoutine : public BootRoutine
{
public:
    UpdateStepRunnerRoutine(ServerEntry entry, ViewRef view, ResultRef result)
        : m_Entry(std::move(entry)), m_View(std::move(view)), m_Result(std::move(result))
    {
    }

protected:
    bool Step() override
    {
        if (state == 0)
        {
            m_Result->value = StepResult::None;
            const std::string& kind = m_Entry.updateKind;
            BootHost& host = Host();
            // Blocking is the default, and the download and native branches below switch it off. A
            // new kind that should let the start-up continue has to do the same.
            m_Forever = true;
            if (kind == Names::kKindFullClient)
            {
                // The same result holder goes to the nested routine, which writes the outcome;
                // this class only resets it.
                Run(FullClientDownload(m_Result, m_View, m_Entry));
                m_Forever = false;
            }
            else if (kind == Names::kKindOpenPage)
            {
                if (IsWebAddress(m_Entry.updateText1))
                {
                    host.OpenUrl(m_Entry.updateText1);
                    Run(Box(GameText::Instance().GetText(Keys::kOpenPage), 0));
                }
                else
                {
                    // Only web pages are handed to the system; anything else is shown as text.
                    host.LogWarning("boot: not a web address, not opened: " + m_Entry.updateText1);
                    Run(Box(m_Entry.updateText1, 0));
                }
            }
            else if (kind == Names::kKindCheckedNative || kind == Names::kKindDirectNative)
            {
                // Both native variants report through the same view and result holder. They differ
                // in whether the service is asked for a check before the update is requested.
                Run(kind == Names::kKindCheckedNative ? NativeUpdateBridge::RunCheckedUpdate(m_Entry, m_View, m_Result)
                                                      : NativeUpdateBridge::RunDirectUpdate(m_Entry, m_View, m_Result));
                m_Forever = false;
            }
            else if (kind == Names::kKindShowText)
                Run(Box(m_Entry.updateText1, 0));
            else
                throw std::runtime_error("boot: unknown update step kind " + kind);
            // Execution goes straight on into the next block, so the nested routine gets its first
            // step in the frame in which it was chosen.
            state = 1;
        }
        if (state == 1)
        {
            if (StepInner())
                return true;
            if (!m_Forever)
                return false;
            state = 2;
        }
        return Yield(kWaitForever);
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<UpdateStepRunnerRoutine>(m_Entry, m_View, m_Result);
    }

private:
    ServerEntry m_Entry;
    ViewRef m_View;
    ResultRef m_Result;
    // Whether the end of the nested routine leads to the endless wait instead of to the caller.
    bool m_Forever = false;
};

// ---- the patch run ---------------------------------------------------------------------

class PatchStepMonitorRoutine : public BootRoutine
{
public:
    PatchStepMonitorRoutine(ViewRef view, std::function<void()> action, std::shared_ptr<GenericHolder<bool>> done)
        : m_View(std::move(view)), m_Action(std::move(action)), m_Done(std::move(done))
    {
    }

protected:
    bool Step() override
    {
        BootHost& host = Host();
        PatcherPort& bridge = host.Patcher();
        switch (state)
        {
        case 0:
            // Cleared before the action runs, so a true left by the previous patch step is not
            // taken for this one's outcome.
            m_Done->value = false;
            m_Action();
            state = 1;
            // The busy flag is first read on the next frame, after the action has had a frame to
            // take effect.
            return Yield();
        case 1:
            m_Countdown = 2;
            state = 2;
            [[fallthrough]];
        case 2:
            if (m_Countdown >= 1)
            {
                // Two idle frames are needed before the result is read, and both still refresh the
                // view, so the labels show the patcher's last texts.
                if (!bridge.IsBusy())
                    --m_Countdown;
                LoadingView& v = *m_View;
                v.currentVersionLabel.Set(bridge.CurrentVersionText());
                v.newVersionLabel.Set(bridge.NewVersionText());
                m_Progress = bridge.Progress();
                v.progressBar.Set(static_cast<float>(m_Progress));
                v.statusLabel.Set(bridge.StatusText());
                m_Total = bridge.DownloadSize();
                // Sizes are shown only while the native state is 3 and a size is known; at other
                // times the label is emptied so that no old transfer line stays up. With 4096
                // bytes at 0.25 it reads "1.00 KB / 4.00 KB".
                v.sizeLabel.Set(m_Total > 0 && bridge.NativeState() == 3
                                    ? NativeUpdateBridge::FormatTransferText(
                                          static_cast<int64_t>(static_cast<double>(m_Total) * m_Progress), m_Total)
                                    : std::string());
                return Yield();
            }
            m_Code = bridge.Result();
            if (m_Code == 0 || m_Code == 2 || m_Code == 3)
            {
                host.Log("boot: patch step done: " + bridge.StatusText());
                m_Done->value = true;
                return false;
            }
            m_Done->value = false;
            // The result, status and error texts go to the log, since the box shows just the
            // general failure text.
            host.Log("boot: patch step failed with result " + std::to_string(m_Code));
            host.Log("boot: patch status: " + bridge.StatusText());
            host.Log("boot: patch error: " + bridge.ErrorText());
            Run(Box(GameText::Instance().GetText(Keys::kGeneralFailure), 0));
            state = 3;
            [[fallthrough]];
        case 3:
            if (StepInner())
                return true;
            state = 4;
            [[fallthrough]];
        // Blocks PatchRun as well: its StepInner keeps passing this wait on, so neither its next
        // step nor Finish is reached after a failure.
        default: return Yield(kWaitForever);
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<PatchStepMonitorRoutine>(m_View, m_Action, m_Done);
    }

private:
    ViewRef m_View;
    std::function<void()> m_Action;
    std::shared_ptr<GenericHolder<bool>> m_Done;
    int m_Countdown = 0;
    double m_Progress = 0.0;
    int64_t m_Total = 0;
    int32_t m_Code = 0;
};

// The index selects a name from kPatcherAttributes and is not range-checked here. An optional
// attribute that is absent gives an empty string, while a required one is left to
// RequiredAttribute.
std::string ConfigAttribute(const XmlNode& config, int index, bool required)
{
    const char* name = Names::kPatcherAttributes[index];
    if (required)
        return RequiredAttribute(config, name);
    const std::string* value = config.Attribute(name);
    return value != nullptr ? *value : std::string();
}

// Configures the patcher once and then runs up to three steps in order, each watched by a
// PatchStepMonitor. A result of 0 leads to the next step, a result of 3 leads back to step 1, and
// otherwise Finish closes the view and reports. With checkOnly the run does not go past step 1.
class PatchRunRoutine : public BootRoutine
{
public:
    PatchRunRoutine(ViewRef view, bool checkOnly, std::shared_ptr<GenericHolder<bool>> done)
        : m_View(std::move(view)), m_CheckOnly(checkOnly), m_Done(std::move(done))
    {
    }

protected:
    bool Step() override
    {
        BootHost& host = Host();
        PatcherPort& bridge = host.Patcher();
        switch (state)
        {
        case 0:
        {
            std::string ini = host.IniText().value_or(std::string());
            static const std::string kBom = "\xEF\xBB\xBF";
            // The patcher is given text that starts with exactly one added mark at most: text that
            // already has the UTF-8 byte order mark stays as it is. A missing ini file becomes the
            // mark alone.
            if (ini.rfind(kBom, 0) != 0)
                ini = kBom + ini;
            // A missing section stops the run before the patcher is configured and before the view
            // is touched.
            const XmlNode* config = ClientConfig::GetActiveSection();
            if (config == nullptr)
                throw ConfigNullError("boot: the client configuration has no active section");
            const std::string data = host.DataFolder();
            PatcherPort::Settings settings;
            settings.resourceVersion = GameText::Instance().appVersion;
            settings.clientVersion = ReadClientVersion();
            settings.flagA = BootFlow::ReadVersionSwitch();
            settings.texts[0] = host.StreamingFolder() + "/" + Names::kPackagedFolder;
            settings.texts[1] = data;
            settings.texts[2] = data + "/" + Names::kSecondPathName;
            settings.texts[3] = data + Names::kLooseSuffix;
            settings.texts[4] = ini;
            // Fills texts[5] to texts[9] from the configuration attributes. Indexes 0 to 3 are
            // required, and index 4 may be absent and is then empty.
            for (int i = 0; i < 5; ++i)
                settings.texts[5 + i] = ConfigAttribute(*config, i, i < 4);
            settings.texts[10] = host.ConnectionListText().value_or(std::string());
            settings.flagB = UpdateFlagSet();
            bridge.Configure(settings, Names::kPackagedFolder);
            LoadingView& v = *m_View;
            // The view is switched over and emptied before it is made active, so texts from
            // earlier use do not show.
            v.idlePanel.SetActive(false);
            v.patchingPanel.SetActive(true);
            v.currentVersionLabel.Set("");
            v.newVersionLabel.Set("");
            v.statusLabel.Set("");
            v.sizeLabel.Set("");
            v.progressBar.Set(0.0f);
            v.self.SetActive(true);
            return StepOne();
        }
        case 1:
            if (StepInner())
                return true;
            // A check-only run stops here even on result 0. On result 3 it does not stop: Finish
            // starts step 1 again in that mode too.
            if (bridge.Result() != 0 || m_CheckOnly)
                return Finish();
            host.Log("boot: patch step 2 with " + host.PackFilePath());
            Run(PatchStepMonitor(m_View, Action(2), m_Done));
            state = 2;
            // If the new monitor yields, its wait is passed on. If it had ended at once, Step
            // would re-enter the switch at the state just set, without losing a frame.
            return StepInner() || Step();
        case 2:
            if (StepInner())
                return true;
            if (bridge.Result() != 0)
                return Finish();
            Run(PatchStepMonitor(m_View, Action(3), m_Done));
            state = 3;
            return StepInner() || Step();
        case 3:
            if (StepInner())
                return true;
            return Finish();
        default: return false;
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<PatchRunRoutine>(m_View, m_CheckOnly, m_Done);
    }

private:
    // Builds the call that starts patcher step 1, 2 or 3. The handler is created on first use and
    // kept, so a run that starts over reuses it.
    std::function<void()> Action(int step)
    {
        if (!m_Handlers[step - 1])
            m_Handlers[step - 1] = [](const std::exception_ptr& error) {
                try
                {
                    // An exception_ptr can be inspected only by rethrowing it, hence the throw
                    // inside the try. A null pointer means no error and nothing is logged.
                    if (error)
                        std::rethrow_exception(error);
                }
                catch (const std::exception& e)
                {
                    Host().LogException(e.what());
                }
                catch (...)
                {
                    Host().LogException("boot: unknown patcher error");
                }
            };
        PatcherPort::Handler handler = m_Handlers[step - 1];
        // The step number and the handler are captured by value, so the action does not refer back
        // to this routine.
        return [step, handler] { Host().Patcher().StartStep(step, handler); };
    }
    // Used for the first pass and for each restart. The pack lock is passed before the monitor can
    // start step 1, and setting state 1 sends the next resume to the step 1 result check.
    bool StepOne()
    {
        Host().Log("boot: patch step 1");
        Host().PassPackLock();
        Run(PatchStepMonitor(m_View, Action(1), m_Done));
        state = 1;
        return StepInner();
    }
    bool Finish()
    {
        BootHost& host = Host();
        PatcherPort& bridge = host.Patcher();
        const int32_t code = bridge.Result();
        // Result 3 keeps the view up and goes round again without a limit on the number of rounds;
        // the report is sent once, when another result ends the run.
        if (code == 3)
        {
            host.Log("boot: the patcher starts over");
            return StepOne();
        }
        // The view is despawned on this ending path alone. The done holder keeps the value the
        // last monitor wrote.
        host.Despawn(*m_View);
        const std::string report =
            "boot: patch done " + bridge.CurrentVersionText() + " (result " + std::to_string(code) + ")";
        const std::string empty;
        host.Analytics("boot_patch", &report, &empty);
        host.Log(report);
        return false;
    }

    ViewRef m_View;
    bool m_CheckOnly;
    std::shared_ptr<GenericHolder<bool>> m_Done;
    // One error handler per step, at index step - 1; empty until Action first needs it.
    PatcherPort::Handler m_Handlers[3];
};

// Stops the start-up behind a notice. When nothing is to be shown it ends on its first step and
// leaves the view untouched, so a caller can run it unconditionally.
class BlockingNoticeRoutine : public BootRoutine
{
public:
    BlockingNoticeRoutine(ViewRef view, bool shown, std::string text)
        : m_View(std::move(view)), m_Shown(shown), m_Text(std::move(text))
    {
    }

protected:
    bool Step() override
    {
        if (!m_Shown)
            return false;
        // The view is hidden and the notice spawned once; a later resume finds state 1 and just
        // waits again.
        if (state == 0)
        {
            m_View->self.SetActive(false);
            Host().SpawnNotice(m_Text);
            state = 1;
        }
        return Yield(kWaitForever);
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<BlockingNoticeRoutine>(m_View, m_Shown, m_Text);
    }

private:
    ViewRef m_View;
    bool m_Shown;
    std::string m_Text;
};
} // namespace

std::unique_ptr<BootRoutine> UpdateStepRunner(ServerEntry entry, ViewRef view, ResultRef result)
{
    return std::make_unique<UpdateStepRunnerRoutine>(std::move(entry), std::move(view), std::move(result));
}
std::unique_ptr<BootRoutine> FullClientDownload(ResultRef result, ViewRef view, ServerEntry entry)
{
    return std::make_unique<FullClientDownloadRoutine>(std::move(result), std::move(view), std::move(entry));
}
std::unique_ptr<BootRoutine> PatchRun(ViewRef view, bool checkOnly, std::shared_ptr<GenericHolder<bool>> done)
{
    return std::make_unique<PatchRunRoutine>(std::move(view), checkOnly, std::move(done));
}
std::unique_ptr<BootRoutine> PatchStepMonitor(ViewRef view, std::function<void()> action,
                                              std::shared_ptr<GenericHolder<bool>> done)
{
    return std::make_unique<PatchStepMonitorRoutine>(std::move(view), std::move(action), std::move(done));
}
std::unique_ptr<BootRoutine> BlockingNotice(ViewRef view, bool shown, std::string text)
{
    return std::make_unique<BlockingNoticeRoutine>(std::move(view), shown, std::move(text));
}

// Draws the patcher's progress for a caller that started the patcher itself. It accepts a null
// view and then merely waits. The view is refreshed before the busy test, so the last step still
// draws the final state.
bool UpdateFlowUtility::PatchProgressRoutine::Step()
{
    PatcherPort& bridge = Host().Patcher();
    if (m_View)
    {
        LoadingView& v = *m_View;
        v.currentVersionLabel.Set(bridge.CurrentVersionText());
        v.newVersionLabel.Set(bridge.NewVersionText());
        const double progress = bridge.Progress();
        v.progressBar.Set(static_cast<float>(progress));
        v.statusLabel.Set(bridge.StatusText());
        const int64_t total = bridge.DownloadSize();
        v.sizeLabel.Set(total > 0 ? NativeUpdateBridge::FormatTransferText(
                                        static_cast<int64_t>(static_cast<double>(total) * progress), total)
                                  : std::string());
    }
    state = 1;
    // An idle patcher gives false and ends the routine; a busy one yields for one frame, since
    // Yield returns true.
    return bridge.IsBusy() && Yield();
}

// Reads the packaged client version as three numbers. A failed read, unreadable XML, a missing
// attribute or a part that is no 32-bit number gives 0.0.1; an absent text or fewer than three
// parts throws instead.
AppVersion ReadClientVersion()
{
    const std::string name = std::string(Names::kPackagedFolder) + "/" + Names::kClientVersionFile;
    std::optional<std::string> text;
    try
    {
        text = GameTextFiles::Read(name);
    }
    catch (const std::ios_base::failure&)
    {
        return AppVersion{0, 0, 1};
    }
    if (!text)
        throw std::runtime_error("boot: the client version file " + name + " is missing");
    std::string error;
    std::optional<XmlNode> root = XmlNode::Parse(*text, error);
    if (!root || root->attributes.empty())
        return AppVersion{0, 0, 1};
    const std::string* version = root->Attribute(Names::kClientVersionAttribute);
    if (version == nullptr)
        return AppVersion{0, 0, 1};
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        // Splits at each dot and keeps empty parts. "1.20.3" gives "1", "20" and "3"; "1..3" gives
        // an empty middle part, which the number check below turns into 0.0.1. Parts after the
        // third are ignored.
        const size_t dot = version->find('.', start);
        parts.push_back(version->substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() < 3)
        throw std::runtime_error("boot: the client version " + *version + " has fewer than three parts");
    int32_t values[3];
    for (int i = 0; i < 3; ++i)
    {
        const std::string& part = parts[static_cast<size_t>(i)];
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
        // otherwise reject a good number. The explicit 32-bit range test is needed where long is
        // wider than that.
        errno = 0;
        const long value = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return AppVersion{0, 0, 1};
        values[i] = static_cast<int32_t>(value);
    }
    return AppVersion{values[0], values[1], values[2]};
}
} // namespace Game::Boot
