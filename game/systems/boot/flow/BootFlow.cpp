#include "game/systems/boot/flow/BootFlow.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>

#include "game/app/AppLog.h"
#include "game/app/GameMain.h"
#include "game/app/services/BiLogNative.h"
#include "platform/tressel/Exception.h"

namespace Game::Boot
{
namespace
{
BootHost* g_Host = nullptr;

// Analytics codes and log patterns of the start-up sequence.
constexpr const char* kCodeConnected = "boot_connected";
constexpr const char* kCodeStarted = "boot_started";

std::string HostAndPort(const std::string& host, int32_t port) { return host + ":" + std::to_string(port); }

// "{0}", "{1}" replaced by the arguments.
std::string FormatText(std::string format, const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        // Appended, not "{" + number: GCC 12 at -O3 takes the prepend for an overlapping copy.
        std::string mark = "{";
        mark += std::to_string(i);
        mark += "}";
        for (size_t at = format.find(mark); at != std::string::npos; at = format.find(mark, at + args[i].size()))
            format.replace(at, mark.size(), args[i]);
    }
    return format;
}

const std::string* NonEmpty(const XmlNode& node, const char* name)
{
    const std::string* value = node.Attribute(name);
    return value != nullptr && !value->empty() ? value : nullptr;
}

const XmlNode& Section(const char* tag)
{
    const XmlNode* node = ClientConfig::GetSection(tag);
    if (node == nullptr)
        throw ConfigNullError(std::string("the client configuration has no section ") + tag);
    return *node;
}

bool IsTrueText(const XmlNode& node, const char* name)
{
    const std::string* value = node.Attribute(name);
    return value != nullptr && *value == ConfigText::kTrueText;
}

using TextResult = GenericHolder<bool, std::string>;

void StartDownload(const std::string& url, const std::shared_ptr<DownloadState>& state)
{
    Host().StartDownload(url, 30000, state);
}

std::string DecodeText(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }
} // namespace

// ---- host and texts --------------------------------------------------------------------

BootHost& Host()
{
    if (g_Host == nullptr)
        throw std::logic_error("the boot flow has no host");
    return *g_Host;
}
void SetHost(BootHost* host) { g_Host = host; }

void BootHost::Log(const std::string& text) { AppLog::Info(text); }
void BootHost::LogWarning(const std::string& text) { AppLog::Warning(text); }
void BootHost::LogException(const std::string& text) { AppLog::Exception(text); }
void BootHost::Analytics(const std::string& code, const std::string* ext1, const std::string* ext2)
{
    if (ext1 == nullptr)
        BiLogNative::UploadLogByLogCode(code);
    else
        BiLogNative::UploadLogByLogCodeAndExtInfo(code, *ext1, ext2 != nullptr ? *ext2 : std::string());
}

AppVersion AppVersion::Parse(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() != 3)
        return AppVersion{};
    int32_t values[3];
    for (int i = 0; i < 3; ++i)
    {
        try
        {
            values[i] = BootFlow::ToInt32(parts[static_cast<size_t>(i)]);
        }
        catch (const std::exception&)
        {
            return AppVersion{};
        }
    }
    return AppVersion{values[0], values[1], values[2]};
}

GameText::GameText() : table(std::make_shared<StringTable>()) { LoadFrom(GameTextFiles::Read(kFileName)); }

GameText& GameText::Instance()
{
    static GameText* instance = new GameText();
    return *instance;
}

void GameText::LoadFrom(const std::optional<std::string>& xml)
{
    std::map<std::string, std::string> texts;
    std::string error;
    if (xml)
        if (std::optional<XmlNode> root = XmlNode::Parse(*xml, error))
            for (const XmlNode& child : root->children)
            {
                const std::string* key = child.Attribute("key");
                const std::string* text = child.Attribute("text");
                if (key != nullptr && text != nullptr)
                    texts.emplace(*key, *text);
            }
    table = std::make_shared<StringTable>(std::move(texts));
}

bool GameText::NeedsUpdatePrompt(bool& answer) const
{
    if (updateAnswer)
    {
        answer = *updateAnswer;
        return false;
    }
    answer = true;
    return Host().PromptEnabled();
}

bool GameText::IsPromptDue() { return Host().PromptDue(); }

namespace
{
char* NativeText(const std::string& text)
{
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

std::string ManagedText(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

void FreeText(char*& text)
{
    delete[] text;
    text = nullptr;
}
} // namespace

NoticeInfoNative ToNative(const NoticeInfo& notice) { return NoticeInfoNative{notice.shown ? 1 : 0, NativeText(notice.text)}; }

NoticeInfo FromNative(const NoticeInfoNative& native) { return NoticeInfo{native.shown != 0, ManagedText(native.text)}; }

void CleanUp(NoticeInfoNative& native) { FreeText(native.text); }

LocalVersionInfoNative ToNative(const LocalVersionInfo& local)
{
    return LocalVersionInfoNative{local.version, NativeText(local.versionText), NativeText(local.versionText2)};
}

LocalVersionInfo FromNative(const LocalVersionInfoNative& native)
{
    return LocalVersionInfo{native.version, ManagedText(native.versionText), ManagedText(native.versionText2)};
}

void CleanUp(LocalVersionInfoNative& native)
{
    FreeText(native.versionText);
    FreeText(native.versionText2);
}

void GameText::ResetForTests()
{
    LoadFrom(GameTextFiles::Read(kFileName));
    appVersion = AppVersion{};
    updateAnswer.reset();
}

namespace
{
class AskUpdateOnceRoutine : public BootRoutine
{
public:
    explicit AskUpdateOnceRoutine(std::shared_ptr<GenericHolder<bool>> result) : m_Result(std::move(result)) {}

protected:
    bool Step() override
    {
        switch (state)
        {
        case 0:
        {
            bool answer = true;
            if (!GameText::Instance().NeedsUpdatePrompt(answer))
            {
                m_Result->value = answer;
                return false;
            }
            m_Answer = std::make_shared<GenericHolder<int32_t>>();
            Run(Host().MessageBox(GameText::Instance().GetText(Keys::kUpdateQuestion), 2, m_Answer));
            state = 1;
            [[fallthrough]];
        }
        case 1:
            if (StepInner())
                return true;
            m_Result->value = m_Answer->value == 2;
            return false;
        default: return false;
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override { return std::make_unique<AskUpdateOnceRoutine>(m_Result); }

private:
    std::shared_ptr<GenericHolder<bool>> m_Result;
    std::shared_ptr<GenericHolder<int32_t>> m_Answer;
};
} // namespace

std::unique_ptr<BootRoutine> GameText::AskUpdateOnce(std::shared_ptr<GenericHolder<bool>> result)
{
    return std::make_unique<AskUpdateOnceRoutine>(std::move(result));
}

// ---- statics -----------------------------------------------------------------------------

State& Statics()
{
    static State* state = new State();
    return *state;
}

void ResetForTests() { Statics() = State{}; }

bool IsBuildCurrent()
{
    const int32_t number = Statics().listNumber;
    return number != 0 && BootFlow::ReadLocalVersionNumber() >= number;
}

bool NeedsUpdateCheck() { return !IsBuildCurrent(); }

bool UpdateFlagSet() { return IsBuildCurrent() || BootFlow::IsUpdateFlagSet(Host().DataFolder()); }

std::string GetEntryText() { return Statics().entryText.value_or(std::string()); }

std::string GetNetworkHintText()
{
    const std::string os = Host().OperatingSystem();
    const size_t blank = os.rfind(' ');
    const size_t dot = os.find('.');
    float major = 0.0f;
    // A first "." before the last blank (or none) gives 0 instead of cutting a negative span.
    if (blank != std::string::npos && dot != std::string::npos && dot > blank + 1)
    {
        const std::string number = os.substr(blank + 1, dot - blank - 1);
        char* end = nullptr;
        const float parsed = std::strtof(number.c_str(), &end);
        if (end != nullptr && *end == '\0')
            major = parsed;
    }
    return GameText::Instance().GetText(major >= 10.0f ? Keys::kNetworkHintNew : Keys::kNetworkHint);
}

std::string GetUpdateFolder() { return Host().DataFolder() + "/" + Names::kUpdateFolder; }

std::string AddCacheBuster(const std::string& url, uint32_t number)
{
    return url + (url.find('?') == std::string::npos ? "?" : "&") + std::to_string(number);
}

namespace
{
uint32_t RandomNumber()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine();
}


// ---- connection stages -------------------------------------------------------------------

constexpr const char* kConnectTimedOut = "boot: the login server did not answer in time";
constexpr double kConnectTimeout = 10.0;

class ConnectRoutine : public BootRoutine
{
public:
    ConnectRoutine(bool alternate, ViewRef view, std::shared_ptr<GenericHolder<StepResult>> result)
        : m_Alternate(alternate), m_View(std::move(view)), m_Result(std::move(result))
    {
    }

protected:
    enum
    {
        kStart = 0,
        kInBox = 1,
        kWaiting = 2,
    };
    bool Step() override
    {
        BootHost& host = Host();
        switch (state)
        {
        case kStart:
        {
            if (!m_Alternate)
            {
                m_Result->value = StepResult::None;
                LoadingView& v = *m_View;
                v.idlePanel.SetActive(false);
                v.patchingPanel.SetActive(false);
                v.progressBar.Set(0.0f);
                v.sizeLabel.Set("");
                v.localVersionLabel.Set("");
                v.serverVersionLabel.Set("");
                v.statusLabel.Set("");
            }
            const XmlNode& server = Section(Names::kServerTag);
            if (!m_Alternate)
            {
                m_Host = RequiredAttribute(server, Names::kHost);
                m_Port = BootFlow::ToInt32(RequiredAttribute(server, Names::kPort));
            }
            else
            {
                m_Host = RequiredAttribute(server, Names::kAlternateHost);
                m_Port = BootFlow::ToInt32(RequiredAttribute(server, Names::kPort));
                if (const std::string* alternatePort = NonEmpty(server, Names::kAlternatePort))
                    m_Port = BootFlow::ToInt32(*alternatePort);
            }
            m_Offline = NonEmpty(Section(ConfigText::kActiveSectionTag), Names::kStayOffline) != nullptr;
            m_HasAlternate = !m_Alternate && NonEmpty(server, Names::kAlternateHost) != nullptr;
            if (m_Host.empty() || m_Port == 0)
            {
                if (m_Result)
                    m_Result->value = StepResult::Ok;
                return false;
            }
            return Connect();
        }
        case kWaiting:
            if (host.IsConnected())
                return Finish();
            if (host.Now() - m_StartTime <= kConnectTimeout)
                return Yield();
            if (!m_Offline && !m_HasAlternate)
            {
                Run(host.MessageBox(GetNetworkHintText(), 1, std::make_shared<GenericHolder<int32_t>>()));
                state = kInBox;
                if (StepInner())
                    return true;
                return AfterBox();
            }
            m_FailedOver = m_HasAlternate;
            host.AbortConnect(m_Operation);
            host.LogWarning(kConnectTimedOut);
            return AfterTimeout();
        case kInBox:
            if (StepInner())
                return true;
            return AfterBox();
        default: return false;
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<ConnectRoutine>(m_Alternate, m_View, m_Result);
    }

private:
    bool Connect()
    {
        BootHost& host = Host();
        m_FailedOver = false;
        if (m_View)
            m_View->statusLabel.Set(GameText::Instance().GetText(Keys::kConnecting));
        m_Operation = host.StartConnect(m_Host, m_Port);
        m_StartTime = host.Now();
        state = kWaiting;
        if (host.IsConnected())
            return Finish();
        return Yield();
    }
    bool AfterBox()
    {
        Host().AbortConnect(m_Operation);
        Host().LogWarning(kConnectTimedOut);
        return AfterTimeout();
    }
    bool AfterTimeout()
    {
        if (!Host().IsConnected() && !m_Offline && !m_HasAlternate)
            return Connect();
        return Finish();
    }
    bool Finish()
    {
        const bool connected = Host().IsConnected();
        if (!m_Alternate)
        {
            if (m_FailedOver)
            {
                m_Result->value = StepResult::Failed;
                return false;
            }
            m_Result->value = StepResult::Ok;
        }
        else if (!connected)
            return false; // the switch ended the wait: nothing stored
        Statics().serverHost = m_Host;
        Statics().serverPort = m_Port;
        return false;
    }

    bool m_Alternate;
    ViewRef m_View;
    std::shared_ptr<GenericHolder<StepResult>> m_Result;
    std::string m_Host;
    int32_t m_Port = 0;
    bool m_Offline = false, m_HasAlternate = false, m_FailedOver = false;
    int32_t m_Operation = 0;
    double m_StartTime = 0.0;
};

// ---- downloads -------------------------------------------------------------------------

class DownloadTextRoutine : public BootRoutine
{
public:
    // entryText: the chosen entry's optional text (no cache-busting, the result into the statics).
    DownloadTextRoutine(std::string url, std::shared_ptr<TextResult> result, bool entryText)
        : m_Url(std::move(url)), m_Result(std::move(result)), m_EntryText(entryText)
    {
    }

protected:
    bool Step() override
    {
        BootHost& host = Host();
        if (state == 0)
        {
            if (m_EntryText)
            {
                const State& s = Statics();
                const std::optional<ServerEntry>& entry = UpdateFlagSet() ? s.alternateEntry : s.primaryEntry;
                if (!entry)
                    return false;
                if (entry->optionalText3.empty())
                {
                    host.LogWarning("boot: the server entry names no entry text");
                    return false;
                }
                m_Url = entry->optionalText3;
            }
            else
                m_Result->value1 = false;
            m_State = std::make_shared<DownloadState>();
            StartDownload(m_EntryText ? m_Url : AddCacheBuster(m_Url, RandomNumber()), m_State);
            state = 1;
        }
        if (!m_State->done.load(std::memory_order_acquire))
            return Yield();
        const bool failed = m_State->cancelled || m_State->failed;
        if (m_EntryText)
        {
            if (failed)
            {
                Statics().entryText = std::string();
                host.LogWarning("boot: the entry text did not download from " + m_Url);
                if (!m_State->error.empty())
                    host.LogWarning(m_State->error);
                return false;
            }
            Statics().entryText = DecodeText(m_State->data);
            const std::string& text = *Statics().entryText;
            host.Log("boot: entry text " + text.substr(0, text.find('\n')));
            return false;
        }
        if (failed)
        {
            host.LogWarning("boot: download failed: " + m_Url);
            if (!m_State->error.empty())
                host.LogWarning(m_State->error);
            return false;
        }
        m_Result->value1 = true;
        m_Result->value2 = DecodeText(m_State->data);
        return false;
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<DownloadTextRoutine>(m_Url, m_Result, m_EntryText);
    }

private:
    std::string m_Url;
    std::shared_ptr<TextResult> m_Result;
    bool m_EntryText;
    std::shared_ptr<DownloadState> m_State;
};

class FetchListRoutine : public BootRoutine
{
public:
    explicit FetchListRoutine(std::shared_ptr<TextResult> result) : m_Result(std::move(result)) {}

protected:
    bool Step() override
    {
        if (state == 0)
        {
            m_Result->value1 = false;
            const XmlNode& source = Section(Names::kListTag);
            const std::string* type = source.Attribute(ConfigText::kKindAttribute);
            if (type == nullptr || *type != Names::kSupportedListType)
                throw std::runtime_error("boot: unsupported server list type " + (type ? *type : std::string()));
            Run(DownloadText(RequiredAttribute(source, ConfigText::kEntryText3Attribute), m_Result));
            state = 1;
        }
        return StepInner();
    }
    std::unique_ptr<BootRoutine> Clone() const override { return std::make_unique<FetchListRoutine>(m_Result); }

private:
    std::shared_ptr<TextResult> m_Result;
};

// ---- server list and version -----------------------------------------------------------

using EntryHolder = GenericHolder<std::optional<ServerEntry>>;
using NoticeHolder = GenericHolder<NoticeInfo>;

class CheckServerListRoutine : public BootRoutine
{
public:
    CheckServerListRoutine(LocalVersionInfo local, std::shared_ptr<NoticeHolder> notice,
                           std::shared_ptr<EntryHolder> entryOut)
        : m_Local(std::move(local)), m_Notice(std::move(notice)), m_EntryOut(std::move(entryOut))
    {
    }

protected:
    enum
    {
        kStart = 0,
        kFetching = 1,
        kInHint = 2,
        kInError = 3,
        kForever = 4,
    };
    bool Step() override
    {
        BootHost& host = Host();
        switch (state)
        {
        case kStart:
            m_Download = std::make_shared<TextResult>();
            if (host.IsConnected())
                return Parse(host.TakeServerListText());
            Run(FetchServerListText(m_Download));
            state = kFetching;
            [[fallthrough]];
        case kFetching:
            if (StepInner())
                return true;
            if (m_Download->value1)
            {
                host.Log("boot: server list downloaded");
                return Parse(m_Download->value2);
            }
            Run(host.MessageBox(GetNetworkHintText(), 1, std::make_shared<GenericHolder<int32_t>>()));
            state = kInHint;
            [[fallthrough]];
        case kInHint:
            if (StepInner())
                return true;
            // Judged from the next frame on, so that a retry never loops within one step.
            Run(FetchServerListText(m_Download));
            state = kFetching;
            return Yield();
        case kInError:
            if (StepInner())
                return true;
            state = kForever;
            [[fallthrough]];
        case kForever: return Yield(kWaitForever);
        default: return false;
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<CheckServerListRoutine>(m_Local, m_Notice, m_EntryOut);
    }

private:
    bool Parse(const std::optional<std::string>& text)
    {
        try
        {
            Apply(text);
            return false;
        }
        catch (const ConfigSyntaxError& e)
        {
            return Unusable(e.what());
        }
        catch (const ConfigNullError& e)
        {
            return Unusable(e.what());
        }
        catch (const std::out_of_range& e)
        {
            return Unusable(e.what());
        }
        catch (const std::invalid_argument& e)
        {
            return Unusable(e.what());
        }
    }
    bool Unusable(const std::string& what)
    {
        Host().LogWarning("boot: the server list cannot be used");
        Host().LogException(what);
        Run(Host().MessageBox(GameText::Instance().GetText(Keys::kListError), 0,
                              std::make_shared<GenericHolder<int32_t>>()));
        state = kInError;
        if (StepInner())
            return true;
        state = kForever;
        return Yield(kWaitForever);
    }
    void Apply(const std::optional<std::string>& text)
    {
        if (!text)
            throw ConfigNullError("boot: no server list text");
        std::string error;
        std::optional<XmlNode> root = XmlNode::Parse(*text, error);
        if (!root)
            throw ConfigSyntaxError("boot: the server list does not parse: " + error);
        const XmlNode* node = &*root;
        const std::string group = ClientConfig::GetGroupOverride();
        if (!group.empty())
            node = root->FirstChild(group);
        if (node == nullptr)
            throw ConfigNullError("boot: the server list has no group " + group);
        const XmlNode* alternate = node->FirstChild(Names::kAlternateNode);
        if (alternate == nullptr)
            alternate = node;
        State& s = Statics();
        s.primaryEntry = BootFlow::ParseServerEntry(*node);
        s.alternateEntry = BootFlow::ParseServerEntry(*alternate);
        s.listNumber = 0;
        if (const std::string* number = node->Attribute(Names::kNumber))
            s.listNumber = BootFlow::ToInt32(*number);
        if (IsBuildCurrent())
            BootFlow::WriteUpdateFlag(Host().DataFolder(), true);
        const bool useAlternate = UpdateFlagSet();
        const XmlNode& applied = useAlternate ? *alternate : *node;
        m_EntryOut->value = useAlternate ? s.alternateEntry : s.primaryEntry;
        s.skipUpdate = IsTrueText(applied, Names::kSkip);
        if (const std::string* current = NonEmpty(applied, Names::kCurrentVersion))
            if (m_Local.version >= BootFlow::ToInt32(*current))
                s.skipUpdate = true;
        if (IsTrueText(applied, Names::kForce))
            s.forceUpdate = true;
        const XmlNode& notice = RequiredChild(applied, Names::kNoticeTag);
        m_Notice->value.shown = IsTrueText(notice, Names::kNoticeShown);
        const std::string* noticeText = notice.Attribute(Names::kNoticeText);
        m_Notice->value.text = noticeText != nullptr ? *noticeText : std::string();
        ClientConfig::SetActiveSection(applied.FirstChild(ConfigText::kActiveSectionTag));
    }

    LocalVersionInfo m_Local;
    std::shared_ptr<NoticeHolder> m_Notice;
    std::shared_ptr<EntryHolder> m_EntryOut;
    std::shared_ptr<TextResult> m_Download;
};

class CheckServerListOnlyRoutine : public BootRoutine
{
public:
    explicit CheckServerListOnlyRoutine(std::shared_ptr<NoticeHolder> notice) : m_Notice(std::move(notice)) {}

protected:
    bool Step() override
    {
        if (state == 0)
        {
            Run(CheckServerList(BootFlow::ReadLocalVersion(), m_Notice, std::make_shared<EntryHolder>()));
            state = 1;
        }
        return StepInner();
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<CheckServerListOnlyRoutine>(m_Notice);
    }

private:
    std::shared_ptr<NoticeHolder> m_Notice;
};

class CheckVersionRoutine : public BootRoutine
{
public:
    CheckVersionRoutine(ViewRef view, std::shared_ptr<GenericHolder<StepResult>> result,
                        std::shared_ptr<NoticeHolder> notice)
        : m_View(std::move(view)), m_Result(std::move(result)), m_Notice(std::move(notice))
    {
    }

protected:
    enum
    {
        kStart = 0,
        kInList = 1,
        kInConfirm = 2,
        kInReturn = 3,
        kInRequired = 4,
        kInUpdate = 5,
        kInFailure = 6,
        kForever = 7,
    };
    bool Step() override
    {
        BootHost& host = Host();
        GameText& texts = GameText::Instance();
        LoadingView& v = *m_View;
        switch (state)
        {
        case kStart:
            m_Result->value = StepResult::None;
            m_Notice->value = NoticeInfo{};
            v.idlePanel.SetActive(true);
            v.patchingPanel.SetActive(false);
            v.progressBar.Set(0.0f);
            v.sizeLabel.Set("");
            v.localVersionLabel.Set("");
            v.serverVersionLabel.Set("");
            v.statusLabel.Set("");
            m_Local = BootFlow::ReadLocalVersion();
            v.localVersionLabel.Set(m_Local.versionText);
            host.Log("boot: local version " + std::to_string(m_Local.version));
            v.statusLabel.Set(texts.GetText(Keys::kConnecting));
            m_Entry = std::make_shared<EntryHolder>();
            Run(CheckServerList(m_Local, m_Notice, m_Entry));
            state = kInList;
            [[fallthrough]];
        case kInList:
        {
            if (StepInner())
                return true;
            const State& s = Statics();
            if (s.skipUpdate && !s.forceUpdate)
            {
                m_Result->value = StepResult::Skipped;
                return false;
            }
            if (!m_Entry->value)
                throw ConfigNullError("boot: the server list gave no entry");
            const ServerEntry& entry = *m_Entry->value;
            texts.appVersion = AppVersion::Parse(entry.appVersion);
            v.serverVersionLabel.Set(entry.versionText);
            host.Log("boot: server list " + std::to_string(entry.version) + ", local " +
                     std::to_string(m_Local.version));
            if (m_Local.version >= entry.version)
            {
                host.Updater().ClearFolder(GetUpdateFolder());
                return false;
            }
            host.Updater().DeleteOtherPackages(entry.version, GetUpdateFolder());
            host.Log("boot: target version " + std::to_string(entry.version));
            return Ask();
        }
        case kInConfirm:
        {
            if (StepInner())
                return true;
            const ServerEntry& entry = *m_Entry->value;
            if (m_Confirm->value)
            {
                Run(UpdateStepRunner(entry, m_View, m_Result));
                state = kInUpdate;
                return StepInner() || Step();
            }
            if (m_Local.version >= entry.requiredVersion)
            {
                m_Result->value = StepResult::Ok;
                return false;
            }
            m_Answer = std::make_shared<GenericHolder<int32_t>>();
            const std::optional<ServerEntry>& primary = Statics().primaryEntry;
            if (UpdateFlagSet() && !IsBuildCurrent() && primary && m_Local.version >= primary->requiredVersion)
            {
                Run(host.MessageBox(texts.GetText(Keys::kReturnToMain), 2, m_Answer));
                state = kInReturn;
            }
            else
            {
                Run(host.MessageBox(texts.GetText(Keys::kUpdateRequired), 1, m_Answer));
                state = kInRequired;
            }
            return StepInner() || Step();
        }
        case kInReturn:
            if (StepInner())
                return true;
            if (m_Answer->value == 2)
            {
                BootFlow::WriteUpdateFlag(host.DataFolder(), false);
                m_Result->value = StepResult::Ok;
                return false;
            }
            return Ask();
        case kInRequired:
            if (StepInner())
                return true;
            return Ask();
        case kInUpdate:
            if (StepInner())
                return true;
            if (m_Result->value != StepResult::Failed)
                return false;
            host.Log("boot: the update failed");
            Run(host.MessageBox(texts.GetText(Keys::kUpdateFailed), 0, std::make_shared<GenericHolder<int32_t>>()));
            state = kInFailure;
            [[fallthrough]];
        case kInFailure:
            if (StepInner())
                return true;
            state = kForever;
            [[fallthrough]];
        case kForever: return Yield(kWaitForever);
        default: return false;
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override
    {
        return std::make_unique<CheckVersionRoutine>(m_View, m_Result, m_Notice);
    }

private:
    bool Ask()
    {
        const ServerEntry& entry = *m_Entry->value;
        m_Confirm = std::make_shared<GenericHolder<bool>>();
        Run(Host().ConfirmDialog(FormatText(GameText::Instance().GetText(Keys::kUpdateOffer), {entry.versionText}),
                                 entry.versionText2, m_Confirm));
        state = kInConfirm;
        if (StepInner())
            return true;
        return Step();
    }

    ViewRef m_View;
    std::shared_ptr<GenericHolder<StepResult>> m_Result;
    std::shared_ptr<NoticeHolder> m_Notice;
    LocalVersionInfo m_Local;
    std::shared_ptr<EntryHolder> m_Entry;
    std::shared_ptr<GenericHolder<bool>> m_Confirm;
    std::shared_ptr<GenericHolder<int32_t>> m_Answer;
};

// ---- the sequence ------------------------------------------------------------------------

class StartupSequenceRoutine : public BootRoutine
{
protected:
    enum
    {
        kStart = 0,
        kInPrimary = 1,
        kInAlternate = 2,
        kInListOnly = 3,
        kInVersion = 4,
        kInEntryText = 5,
        kInNotice = 6,
        kInPatch = 7,
    };
    bool Step() override
    {
        BootHost& host = Host();
        switch (state)
        {
        case kStart:
            m_LightStart = host.LightStart();
            m_VersionSkipped = false;
            m_View = host.SpawnLoadingView();
            if (!m_View)
                tressel::RaiseNullReference("%s", "boot: the loading view prefab is missing");
            m_Connect = std::make_shared<GenericHolder<StepResult>>();
            Run(ConnectPrimary(m_View, m_Connect));
            state = kInPrimary;
            [[fallthrough]];
        case kInPrimary:
            if (StepInner())
                return true;
            if (m_Connect->value == StepResult::Failed)
            {
                Run(ConnectAlternate());
                state = kInAlternate;
                if (StepInner())
                    return true;
            }
            return AfterConnect();
        case kInAlternate:
            if (StepInner())
                return true;
            return AfterConnect();
        case kInListOnly:
        case kInVersion:
            if (StepInner())
                return true;
            if (state == kInVersion && m_Version->value == StepResult::Skipped)
                m_VersionSkipped = true;
            Run(FetchEntryText());
            state = kInEntryText;
            [[fallthrough]];
        case kInEntryText:
            if (StepInner())
                return true;
            Run(BlockingNotice(m_View, m_Notice->value.shown, m_Notice->value.text));
            state = kInNotice;
            [[fallthrough]];
        case kInNotice:
            if (StepInner())
                return true;
            host.Analytics(kCodeStarted, nullptr, nullptr);
            m_Done = std::make_shared<GenericHolder<bool>>();
            Run(PatchRun(m_View, m_VersionSkipped ? true : host.CheckOnly(), m_Done));
            state = kInPatch;
            [[fallthrough]];
        case kInPatch:
            if (StepInner())
                return true;
            host.DespawnAll();
            host.UnloadUnusedAssets();
            return false;
        default: return false;
        }
    }
    std::unique_ptr<BootRoutine> Clone() const override { return std::make_unique<StartupSequenceRoutine>(); }

private:
    bool AfterConnect()
    {
        BootHost& host = Host();
        const State& s = Statics();
        const std::string used = HostAndPort(s.serverHost, s.serverPort);
        const std::string empty;
        host.Analytics(kCodeConnected, &used, &empty);
        host.Log("boot: connected " + used);
        m_Notice = std::make_shared<NoticeHolder>();
        m_Version = std::make_shared<GenericHolder<StepResult>>();
        if (m_LightStart)
        {
            Run(CheckServerListOnly(m_Notice));
            state = kInListOnly;
        }
        else
        {
            Run(CheckVersion(m_View, m_Version, m_Notice));
            state = kInVersion;
        }
        return StepInner() || Step();
    }

    bool m_LightStart = false, m_VersionSkipped = false;
    ViewRef m_View;
    std::shared_ptr<GenericHolder<StepResult>> m_Connect, m_Version;
    std::shared_ptr<NoticeHolder> m_Notice;
    std::shared_ptr<GenericHolder<bool>> m_Done;
};
} // namespace

std::unique_ptr<BootRoutine> StartupSequence() { return std::make_unique<StartupSequenceRoutine>(); }
std::unique_ptr<BootRoutine> ConnectPrimary(ViewRef view, std::shared_ptr<GenericHolder<StepResult>> result)
{
    return std::make_unique<ConnectRoutine>(false, std::move(view), std::move(result));
}
std::unique_ptr<BootRoutine> ConnectAlternate() { return std::make_unique<ConnectRoutine>(true, nullptr, nullptr); }
std::unique_ptr<BootRoutine> CheckServerList(LocalVersionInfo local, std::shared_ptr<NoticeHolder> notice,
                                             std::shared_ptr<EntryHolder> entryOut)
{
    return std::make_unique<CheckServerListRoutine>(std::move(local), std::move(notice), std::move(entryOut));
}
std::unique_ptr<BootRoutine> CheckServerListOnly(std::shared_ptr<NoticeHolder> notice)
{
    return std::make_unique<CheckServerListOnlyRoutine>(std::move(notice));
}
std::unique_ptr<BootRoutine> CheckVersion(ViewRef view, std::shared_ptr<GenericHolder<StepResult>> result,
                                          std::shared_ptr<NoticeHolder> notice)
{
    return std::make_unique<CheckVersionRoutine>(std::move(view), std::move(result), std::move(notice));
}
std::unique_ptr<BootRoutine> FetchEntryText() { return std::make_unique<DownloadTextRoutine>("", nullptr, true); }
std::unique_ptr<BootRoutine> FetchServerListText(std::shared_ptr<TextResult> result)
{
    return std::make_unique<FetchListRoutine>(std::move(result));
}
std::unique_ptr<BootRoutine> DownloadText(std::string url, std::shared_ptr<TextResult> result)
{
    return std::make_unique<DownloadTextRoutine>(std::move(url), std::move(result), false);
}

const std::string& UpdateFlowUtility::VersionFolder()
{
    static const std::string* folder = new std::string(GameMain::kStreamingFolder);
    return *folder;
}
} // namespace Game::Boot
