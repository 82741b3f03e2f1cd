// The device report: its lines, whose identifiers are one hash of the installation
// identifier, the script's part, the hardware address (the device record's, kept after the
// first read), and the local IPv4 address against the system's own list.
#include "game/systems/data/DeviceInfo.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "game/lua/LuaVm.h"
#include "platform/uikit/UIDevice.h"
#include "tests/game/systems/data/DataTestSupport.h"

namespace DataTests
{
namespace
{
namespace DeviceInfo = Game::DeviceInfo;

std::vector<std::string> ReportLines(const std::string& report)
{
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Command(const char* command)
{
    std::string out;
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

// The engine's reachability as the device would report it: this machine has no carrier network.
int32_t g_Reachability = 2;
int32_t ReachabilityBody() { return g_Reachability; }
int32_t g_DeviceType = 1;
int32_t DeviceTypeBody() { return g_DeviceType; }

class DeviceInfoTest : public DataTest
{
protected:
    void SetUp() override
    {
        ScriptApi::AddInternalCall("MovraEngine.Application::get_internetReachability",
                                   tressel::InternalCallOf<&ReachabilityBody>());
        ScriptApi::AddInternalCall("MovraEngine.SystemInfo::get_deviceType", tressel::InternalCallOf<&DeviceTypeBody>());
        DataTest::SetUp();
        g_Reachability = 2;
        g_DeviceType = 1;
    }
    void TearDown() override
    {
        DeviceInfo::SetInstallationIdReader(nullptr);
        Game::LuaVmHolder::Reset();
        DataTest::TearDown();
    }
};

// Without a script part the report has thirteen lines (the script's text is the fourteenth).
TEST_F(DeviceInfoTest, ReportLinesCarryOnlyTheHashedIdentifier)
{
    DeviceInfo::SetInstallationIdReader([] { return std::string("install-1234"); });
    const std::string hash = DeviceInfo::IdentifierHash("install-1234");
    ASSERT_EQ(hash.size(), 16u);
    EXPECT_NE(hash, DeviceInfo::IdentifierHash("install-1235"));
    const std::vector<std::string> lines = ReportLines(DeviceInfo::Describe());
    ASSERT_EQ(lines.size(), 13u) << DeviceInfo::Describe();
    for (int i : {2, 4, 8, 9})
        EXPECT_NE(lines[static_cast<size_t>(i)].find(hash), std::string::npos) << lines[static_cast<size_t>(i)];
    EXPECT_EQ(lines[10], "network: wifi");
    const std::string report = DeviceInfo::Describe();
    EXPECT_EQ(report.find("install-1234"), std::string::npos) << "the identifier itself never goes out";
    const std::string hardware = DeviceInfo::GetHardwareAddress();
    if (!hardware.empty())
    {
        EXPECT_EQ(report.find(hardware), std::string::npos) << "nor the hardware address";
    }
    g_Reachability = 1;
    EXPECT_EQ(ReportLines(DeviceInfo::Describe())[10], "network: carrier");
    g_Reachability = 0;
    EXPECT_EQ(ReportLines(DeviceInfo::Describe())[10], "network: wifi") << "no network reads as the other kind";
}

// The type line names the engine's device-type value.
TEST_F(DeviceInfoTest, TheTypeLineNamesTheEnginesDeviceType)
{
    const struct
    {
        int32_t type;
        const char* line;
    } rows[] = {{1, "type: Handheld"}, {0, "type: Unknown"}, {2, "type: Console"}, {3, "type: Desktop"}, {9, "type: 9"}};
    for (const auto& row : rows)
    {
        g_DeviceType = row.type;
        EXPECT_EQ(ReportLines(DeviceInfo::Describe())[3], row.line) << row.type;
    }
}

TEST_F(DeviceInfoTest, TheScriptPartComesFromTheGlobalAndLeavesTheStackAsItWas)
{
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    ASSERT_NE(vm, nullptr);
    lua_State* L = vm->L;
    ASSERT_EQ(luaL_dostring(L, "function DeviceReportExtra() return 'script: demo\\n' end"), 0);
    lua_pushinteger(L, 5);
    const int top = lua_gettop(L);
    std::vector<std::string> lines = ReportLines(DeviceInfo::Describe());
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[8], "script: demo");
    // A failing global is logged by the call and leaves that part out.
    ASSERT_EQ(luaL_dostring(L, "function DeviceReportExtra() error('no part') end"), 0);
    lines = ReportLines(DeviceInfo::Describe());
    EXPECT_EQ(lines.size(), 13u);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(luaL_dostring(L, "DeviceReportExtra = 3"), 0);
    EXPECT_EQ(ReportLines(DeviceInfo::Describe()).size(), 13u) << "not a function";
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(DeviceInfoTest, HardwareAddressIsTheDeviceRecordsReadOnceAndNeverACards)
{
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    DeviceRecord record = saved;
    record.hardwareAddress = "02:00:00:00:00:07";
    device.SetRecord(record);
    DeviceInfo::ResetHardwareAddressForTests();
    const std::string first = DeviceInfo::GetHardwareAddress();
    // A later change of the record is not seen: the first answer is kept.
    record.hardwareAddress = "02:00:00:00:00:08";
    device.SetRecord(record);
    const std::string second = DeviceInfo::GetHardwareAddress();
    EXPECT_EQ(first, "02:00:00:00:00:07");
    EXPECT_EQ(second, first);
    EXPECT_EQ(DeviceInfo::HardwareAddressWalks(), 1);

    // The shell's record answers the locally administered constant, which no card of this
    // machine carries.
    device.SetRecord(DeviceRecord());
    DeviceInfo::ResetHardwareAddressForTests();
    const std::string shell = DeviceInfo::GetHardwareAddress();
    EXPECT_EQ(shell, "02:00:00:00:00:00");
    for (std::istringstream cards(Command("cat /sys/class/net/*/address")); !cards.eof();)
    {
        std::string card;
        std::getline(cards, card);
        if (!card.empty() && card != "00:00:00:00:00:00")
        {
            EXPECT_NE(card, shell);
        }
    }
    device.SetRecord(saved);
    DeviceInfo::ResetHardwareAddressForTests();
    const std::string ipv4 = DeviceInfo::GetLocalIPv4();
    if (!ipv4.empty())
    {
        // The host name's own address: one the system lists, or the loopback range of /etc/hosts.
        const bool listed = Command("ip -4 addr 2>/dev/null").find(ipv4 + "/") != std::string::npos;
        EXPECT_TRUE(listed || ipv4.rfind("127.", 0) == 0) << ipv4;
    }
}
} // namespace
} // namespace DataTests
