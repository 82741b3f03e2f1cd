#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/UIDevice.h"

namespace TKSDKLib
{
namespace
{
std::mutex g_FactsLock;
DeviceFacts g_Facts;

bool SystemMemory(uint64_t& total, uint64_t& free, uint64_t& wired, uint64_t& inactive, uint64_t& active)
{
    struct sysinfo info;
    if (::sysinfo(&info) != 0)
        return false;
    total = uint64_t(info.totalram) * info.mem_unit;
    std::ifstream in("/proc/meminfo");
    if (!in)
        return false;
    std::map<std::string, uint64_t> kb;
    std::string name;
    uint64_t value = 0;
    std::string unit;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        if (fields >> name >> value)
            kb[name] = value;
    }
    if (!kb.count("MemFree:"))
        return false;
    free = kb["MemFree:"] << 10;
    wired = (kb["Unevictable:"] + kb["Mlocked:"]) << 10;
    inactive = kb["Inactive:"] << 10;
    active = kb["Active:"] << 10;
    return true;
}

int SystemReachability(const std::string& host)
{
    if (host.empty())
        return 0;
    if (host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]")
        return 1;
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    int status = 0;
    for (struct ifaddrs* it = list; it; it = it->ifa_next)
        if (it->ifa_addr && (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING) && !(it->ifa_flags & IFF_LOOPBACK))
            status = 1;
    ::freeifaddrs(list);
    return status;
}

// The interfaces' link-level addresses: the packet family's entries carry them.
std::vector<NetworkInterface> SystemInterfaces()
{
    std::vector<NetworkInterface> out;
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (struct ifaddrs* it = list; it; it = it->ifa_next)
    {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET || it->ifa_name == nullptr)
            continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(it->ifa_addr);
        const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
        out.push_back(NetworkInterface{it->ifa_name, std::vector<uint8_t>(link->sll_addr, link->sll_addr + length)});
    }
    ::freeifaddrs(list);
    return out;
}

std::string HostOf(const std::string& url)
{
    size_t start = url.find("://");
    if (start == std::string::npos)
        return std::string();
    start += 3;
    size_t end = url.find_first_of(":/", start);
    if (start < url.size() && url[start] == '[')
        end = url.find(']', start) + 1;
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
} // namespace

TKSDK& TKSDK::instance()
{
    static TKSDK* s_sdk = new TKSDK();
    return *s_sdk;
}

bool TKSDK::setBaseUrl(const std::string& url)
{
    bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!scheme || url.back() != '/')
    {
        ConsolePrintf("<%p %s:(%d)> %s\n", static_cast<const void*>(this), "TKSDK.cpp", __LINE__, "url error");
        return false;
    }
    m_BaseUrl = url;
    return true;
}

void TKSDK::createKeychainItem(const std::string& folder, const std::string& appId)
{
    m_KeychainFolder = folder;
    m_Keychain = std::make_unique<Security::KeychainItem>(folder, "Tarnek_" + appId);
}

std::string TKSDK::getValueFromKeyChain(int type) const
{
    if (!m_Keychain)
        return std::string();
    if (type == 0)
        return m_Keychain->GetAttribute(Security::kAttrAccount);
    if (type == 1)
        return m_Keychain->GetValueData();
    return std::string();
}

void TKSDK::setValueToKeyChain(const std::string& value, int type) const
{
    if (!m_Keychain)
        return;
    static const char* const kAttributes[] = {Security::kAttrAccount, Security::kAttrValueData,
                                              Security::kAttrService};
    if (type >= 0 && type <= 2)
        m_Keychain->SetAttribute(kAttributes[type], value);
}

void TKSDK::resetKeyChainData() const
{
    if (m_Keychain)
        m_Keychain->Remove();
}

void TKSDK::readVersions(const NSBundle& bundle)
{
    const auto text = [&bundle](const char* key) {
        const PlistValue* value = bundle.objectForInfoDictionaryKey(key);
        return value != nullptr && value->Is(PlistValue::kString) ? *value->AsString() : std::string();
    };
    setLocalVersion(text("CFBundleShortVersionString"));
    setBundleVersion(text("CFBundleVersion"));
}

void TKSDK::SetDeviceFacts(const DeviceFacts& facts)
{
    std::lock_guard<std::mutex> lock(g_FactsLock);
    g_Facts = facts;
}

DeviceFacts TKSDK::Facts() const
{
    DeviceFacts f;
    {
        std::lock_guard<std::mutex> lock(g_FactsLock);
        f = g_Facts;
    }
    if (!f.systemName)
        f.systemName = [] { return UIDevice::currentDevice().systemName(); };
    if (!f.systemVersion)
        f.systemVersion = [] { return UIDevice::currentDevice().systemVersion(); };
    if (!f.machine)
        f.machine = [] { return UIDevice::currentDevice().machine(); };
    if (!f.memory)
        f.memory = SystemMemory;
    if (!f.advertisingIdentifier)
        f.advertisingIdentifier = [] { return UIDevice::currentDevice().advertisingIdentifier(); };
    if (!f.carrier)
        f.carrier = []() -> std::optional<CellularProvider> {
            const DeviceRecord record = UIDevice::currentDevice().record();
            if (!record.hasCarrier)
                return std::nullopt;
            return CellularProvider{record.carrierCountryCode, record.carrierNetworkCode};
        };
    if (!f.interfaces)
        f.interfaces = SystemInterfaces;
    if (!f.reachability)
        f.reachability = SystemReachability;
    if (!f.idiom)
        f.idiom = [] { return UIDevice::currentDevice().userInterfaceIdiom(); };
    return f;
}

std::string TKSDK::getDeviceModel(const std::string& machine)
{
    static const std::map<std::string, std::string> kModels = {
        {"iPhone1,1", "iPhone2G"},
        {"iPhone1,2", "iPhone3G"},
        {"iPhone2,1", "iPhone3GS"},
        {"iPhone3,1", "iPhone4(GSM)"},
        {"iPhone3,2", "iPhone4G(GSM Rev A)"},
        {"iPhone3,3", "iPhone4G(CDMA)"},
        {"iPhone4,1", "iPhone4S"},
        {"iPhone5,1", "iPhone5(GSM)"},
        {"iPhone5,2", "iPhone5(GSM+CDMA)"},
        {"iPhone5,3", "iPhone5C(GSM)"},
        {"iPhone5,4", "iPhone5C(Global)"},
        {"iPhone6,1", "iPhone5S(GSM)"},
        {"iPhone6,2", "iPhone5S(Global)"},
        {"iPhone7,1", "iPhone6 plus"},
        {"iPhone7,2", "iPhone6"},
        {"iPhone8,1", "iPhone 6s"},
        {"iPhone8,2", "iPhone 6s Plus"},
        {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},
        {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},
        {"iPod5,1", "iPod Touch 5G"},
        {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2(wifi)"},
        {"iPad2,2", "iPad 2(GSM)"},
        {"iPad2,3", "iPad 2(CDMA)"},
        {"iPad2,4", "iPad 2(wifi+newchip)"},
        {"iPad3,1", "iPad 3(wifi)"},
        {"iPad3,2", "iPad 3(GSM+CDMA)"},
        {"iPad3,3", "iPad 3(GSM)"},
        {"iPad3,4", "iPad 4(wifi)"},
        {"iPad3,5", "iPad 4(GSM)"},
        {"iPad3,6", "iPad 4(GSM+CDMA)"},
        {"iPad2,5", "iPad mini(wifi)"},
        {"iPad2,6", "iPad mini(GSM)"},
        {"iPad2,7", "iPad mini(GSM+CDMA)"},
        {"iPad4,1", "iPad Air(A1474)"},
        {"iPad4,2", "iPad Air(A1475)"},
        {"iPad4,3", "iPad Air(A1476)"},
        {"iPad4,4", "iPad mini 2G(A1489)"},
        {"iPad4,5", "iPad mini 2G(A1490)"},
        {"iPad4,6", "iPad mini 2G(A1491)"},
        {"iPad4,7", "iPad mini3(WIFI)"},
        {"i386", "IPhone Simulator"},
        {"x86_64", "IPhone Simulator"},
    };
    auto it = kModels.find(machine);
    return it == kModels.end() ? std::string("unknown") : it->second;
}

std::string TKSDK::getDeviceModel() const
{
    return getDeviceModel(Facts().machine());
}

std::string TKSDK::getNetworkCarrier() const
{
    const std::optional<CellularProvider> provider = Facts().carrier();
    if (!provider)
        return "WIFI";
    const std::string& network = provider->mobileNetworkCode;
    if (network.empty() || network == "SIM Not Inserted" || provider->mobileCountryCode != "460")
        return "unknown";
    // The code's integer value: its leading digits, 0 when there are none.
    switch (std::atoi(network.c_str()))
    {
    case 0:
    case 2:
    case 7:
        return "cm";
    case 1:
    case 6:
        return "cu";
    case 3:
    case 5:
        return "ct";
    case 20:
        return "China Tietong";
    default:
        return "unknown";
    }
}

std::string TKSDK::realCarrier(const std::string& code)
{
    return code == "cm" || code == "cu" || code == "ct" ? code : std::string();
}

std::string TKSDK::getNetworkType() const
{
    int status = Facts().reachability(HostOf(m_BaseUrl));
    return status == 1 ? "wifi" : status == 2 ? "cell" : "";
}

std::string TKSDK::MemoryInfo() const
{
    uint64_t total = 0, free = 0, wired = 0, inactive = 0, active = 0;
    if (!Facts().memory(total, free, wired, inactive, active))
        return std::string();
    long t = static_cast<long>(total >> 20);
    long f = static_cast<long>(free >> 20);
    if (t < f)
        t = f + static_cast<long>(wired >> 20) + static_cast<long>(inactive >> 20) + static_cast<long>(active >> 20);
    char text[64];
    std::snprintf(text, sizeof text, "%ld_%ld", t, t - f);
    return text;
}

std::string TKSDK::getUserMacAdress() const
{
    for (const NetworkInterface& interface : Facts().interfaces())
    {
        if (interface.name != "en0")
            continue;
        if (interface.hardwareAddress.size() < 6)
            return std::string();
        const std::vector<uint8_t>& a = interface.hardwareAddress;
        char text[32];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        return text;
    }
    return std::string();
}

std::string TKSDK::GetIDFAIdentifier() const
{
    // The version read as a number, as far as it is one ("10.3.1" is 10.3).
    const double version = std::strtod(Facts().systemVersion().c_str(), nullptr);
    return version > 6.9 ? Facts().advertisingIdentifier() : getUserMacAdress();
}

std::string TKSDK::GetBIInfo() const
{
    Json info = Json::object();
    info["memory"] = MemoryInfo();
    info["network_access"] = getNetworkType();
    info["idfa"] = GetIDFAIdentifier();
    return PrettyJsonLine(info);
}

std::string TKSDK::GetUserServerInfo() const
{
    InnerObject& store = InnerObject::instance();
    std::lock_guard<std::recursive_mutex> lock(store.Lock());
    return store.userInfo.is_object() ? JsonText(store.userInfo, "ServerInfo") : std::string();
}

void TKSDK::updateDeviceInfo()
{
    DeviceFacts f = Facts();
    std::map<std::string, std::string> dic;
    dic["device_sys"] = f.systemName() + " " + f.systemVersion();
    dic["device_carrier"] = realCarrier(getNetworkCarrier());
    const int idiom = f.idiom();
    dic["device_type"] = idiom < 0 ? "unknown_device" : idiom == 0 ? "iphone/ipod touch" : "ipad";
    dic["device_model"] = idiom < 0 ? std::string("unknown") : getDeviceModel(f.machine());
    std::lock_guard<std::mutex> lock(m_DeviceLock);
    m_DeviceDic = std::move(dic);
}

std::map<std::string, std::string> TKSDK::deviceDic() const
{
    std::lock_guard<std::mutex> lock(m_DeviceLock);
    return m_DeviceDic;
}

std::string TKSDK::deviceValue(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_DeviceLock);
    auto it = m_DeviceDic.find(key);
    return it == m_DeviceDic.end() ? std::string() : it->second;
}
} // namespace TKSDKLib
