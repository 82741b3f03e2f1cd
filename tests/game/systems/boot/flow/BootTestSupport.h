#pragma once
// A stand-in host for the boot flow: an in-memory configuration, a clock the test moves, a
// network client that connects when told, downloads answered from a table, prompts answered
// from a queue and a scripted patcher.
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/systems/boot/flow/BootFlow.h"
#include "game/systems/boot/flow/NativeUpdateBridge.h"

namespace BootTest
{
using namespace Game::Boot;

std::map<std::string, std::string>& Files();
std::optional<std::string> ReadFile(const std::string& name);

// The demo's files: group "demo", a login server, the list source, the local version `local`.
void WriteConfig(const std::string& serverAttributes = "host=\"127.0.0.1\" port=\"7101\"",
                 const std::string& activeAttributes = "", int local = 3);
// A server entry node's body (version, texts, update step, optional text, notice, section).
std::string Entry(int version, int required, const std::string& kind = "client", const std::string& url = "",
                  const std::string& extra = "");
std::string List(const std::string& attributes, const std::string& body);

class FakePatcher : public PatcherPort
{
public:
    // Results answered after each started step, in order; 0 once the list runs out.
    std::deque<int32_t> results;
    std::vector<int> started;
    int busyPolls = 1;
    int32_t result = 0;
    int64_t size = 0;
    int32_t nativeState = 0;
    double progress = 0.5;
    Settings settings;
    int configured = 0;

    void Configure(const Settings& s, const std::string&) override
    {
        settings = s;
        ++configured;
    }
    void StartStep(int step, Handler) override
    {
        started.push_back(step);
        m_Busy = busyPolls;
        if (!results.empty())
        {
            result = results.front();
            results.pop_front();
        }
        else
            result = 0;
    }
    bool IsBusy() override { return m_Busy-- > 0; }
    int32_t Result() override { return result; }
    double Progress() override { return progress; }
    std::string StatusText() override { return "patching"; }
    std::string ErrorText() override { return "error"; }
    std::string CurrentVersionText() override { return "1.0.1"; }
    std::string NewVersionText() override { return "1.0.1"; }
    int64_t DownloadSize() override { return size; }
    int32_t NativeState() override { return nativeState; }

private:
    int m_Busy = 0;
};

struct ShownBox
{
    std::string text;
    int32_t style;
};

class FakeHost : public BootHost
{
public:
    double now = 100.0;
    bool connected = false;
    // Connects this many frames after a connect request (-1: never).
    int connectAfter = 0;
    std::vector<std::string> connects;
    int aborts = 0;
    std::optional<std::string> listText;
    std::map<std::string, std::optional<std::string>> downloads; // url prefix -> text (none: fails)
    std::vector<std::string> downloadUrls;
    std::deque<int32_t> answers;      // message boxes of style 1 and 2
    std::deque<bool> confirmations;   // confirmation dialogs
    std::deque<int32_t> choices;      // two-choice dialogs
    std::vector<ShownBox> boxes;
    std::vector<std::string> confirmTitles;
    std::vector<std::string> log, warnings, opened, notices, analytics;
    int32_t platform = 8;
    std::string os = "Linux 6.1";
    bool checkOnly = false, lightStart = false;
    bool promptDue = false;
    int despawned = 0, despawnedAll = 0;
    std::vector<int> unloadedAfterDespawns;
    std::filesystem::path data;
    FakePatcher patcher;
    std::optional<std::string> ini;

    double Now() override { return now; }
    bool PromptDue() override { return promptDue; }
    void Log(const std::string& text) override { log.push_back(text); }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    void LogException(const std::string& text) override { warnings.push_back("exception: " + text); }
    void Analytics(const std::string& code, const std::string* ext1, const std::string*) override
    {
        analytics.push_back(code + (ext1 ? " " + *ext1 : std::string()));
    }
    int32_t StartConnect(const std::string& host, int32_t port) override
    {
        connects.push_back(host + ":" + std::to_string(port));
        m_ConnectIn = connectAfter;
        return static_cast<int32_t>(connects.size());
    }
    bool IsConnected() override { return connected; }
    bool AbortConnect(int32_t) override
    {
        ++aborts;
        m_ConnectIn = -1;
        return true;
    }
    std::optional<std::string> TakeServerListText() override { return connected ? listText : std::nullopt; }
    void StartDownload(const std::string& url, int32_t, std::shared_ptr<DownloadState> state) override
    {
        downloadUrls.push_back(url);
        for (auto& [prefix, text] : downloads)
            if (url.rfind(prefix, 0) == 0)
            {
                if (text)
                    state->data.assign(text->begin(), text->end());
                else
                    state->failed = true;
                state->done = true;
                return;
            }
        state->failed = true;
        state->error = "no such address";
        state->done = true;
    }
    int32_t Platform() override { return platform; }
    std::string OperatingSystem() override { return os; }
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    std::unique_ptr<Game::Routine> MessageBox(const std::string& text, int32_t style,
                                              std::shared_ptr<GenericHolder<int32_t>> answer) override;
    std::unique_ptr<Game::Routine> ConfirmDialog(const std::string& title, const std::string&,
                                                 std::shared_ptr<GenericHolder<bool>> answer) override;
    std::unique_ptr<Game::Routine> ChoiceDialog(std::shared_ptr<GenericHolder<int32_t>> answer) override;
    bool noPrefab = false;
    ViewRef SpawnLoadingView() override
    {
        if (noPrefab)
            return nullptr;
        view = std::make_shared<LoadingView>();
        view->self.active = true;
        return view;
    }
    void SpawnNotice(const std::string& text) override { notices.push_back(text); }
    void Despawn(LoadingView&) override { ++despawned; }
    void DespawnAll() override { ++despawnedAll; }
    // Records the order: the unload follows the despawn.
    void UnloadUnusedAssets() override { unloadedAfterDespawns.push_back(despawnedAll); }
    bool LightStart() override { return lightStart; }
    bool CheckOnly() override { return checkOnly; }
    std::string DataFolder() override { return data.string(); }
    std::string StreamingFolder() override { return "/streaming"; }
    PatcherPort& Patcher() override { return patcher; }
    std::optional<std::string> IniText() override { return ini; }

    // One frame: the clock moves on, a pending connect may complete.
    void Frame(double seconds = 1.0 / 30.0)
    {
        now += seconds;
        if (m_ConnectIn > 0)
            --m_ConnectIn;
        if (m_ConnectIn == 0)
        {
            connected = true;
            m_ConnectIn = -1;
        }
    }
    bool Logged(const std::string& part) const;
    ViewRef view;

private:
    int m_ConnectIn = -1;
};

// Sends a service event as the native service does: queued for the object of that name and
// delivered by the engine's message step.
void SendToBridge(const char* method, const std::string& xml,
                  const char* objectName = NativeUpdateBridge::kObjectName);
int CountGameObjectsNamed(const char* name);

// Steps the routine once per frame until it ends or `frames` frames passed; the number of
// steps that yielded (frames + 1 when it never ended).
int Drive(FakeHost& host, Game::Routine& routine, int frames = 2000);

class BootFlowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    FakeHost host;
};
} // namespace BootTest
