// Network views of the description: "NetworkView" in a gameobject's components= list makes a
// networked object observing its transform; viewid=<N> stores its scene view id, as an editing
// session settles it (a playing world keeps the stored id).
// The network manager's settings:
//   NetworkManager [debug=<level>] [sendrate=<per second>] [prefabs=<GUID>:<game object>,...]
// prefabs= lists what network instantiation may create: each 32-digit asset GUID (four words of
// 8 hex digits) with the root of a prefab, which may be in a later file.
#include <cstdlib>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
const bool kNetworkClassesRegistered = (NetworkModule::Register(), true);

bool ParseNetworkGUID(const std::string& text, NetworkGUID& guid)
{
    if (text.size() != 32 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    for (int n = 0; n < 4; ++n)
        guid.data[n] = static_cast<uint32_t>(std::strtoul(text.substr(static_cast<size_t>(n) * 8, 8).c_str(), nullptr, 16));
    return true;
}

FieldResult ApplyNetworkManagerField(ObjectLine& line, const std::string& key, const std::string& value)
{
    NetworkManager& manager = static_cast<NetworkManager&>(line.object);
    if (key == "debug")
    {
        int32_t level = 0;
        if (!ParseWholeNumber(value, level))
            return Refuse(line.lineNumber, "debug= needs a whole number");
        manager.SetDebugLevel(level);
        return FieldResult::kApplied;
    }
    if (key == "sendrate")
    {
        float rate = 0;
        if (!ParseReal(value, rate) || rate <= 0)
            return Refuse(line.lineNumber, "sendrate= needs a positive number");
        manager.SetSendRate(rate);
        return FieldResult::kApplied;
    }
    if (key != "prefabs")
        return FieldResult::kNotMine;
    for (const std::string& entry : SplitList(value))
    {
        const std::string::size_type colon = entry.find(':');
        NetworkGUID guid;
        if (colon == std::string::npos || !ParseNetworkGUID(entry.substr(0, colon), guid))
            return Refuse(line.lineNumber, "prefabs= needs <32 hex digits>:<game object>, not \"" + entry + "\"");
        const std::string root = entry.substr(colon + 1);
        line.builder.Defer([&builder = line.builder, &manager, guid, root, lineNumber = line.lineNumber]() {
            GameObject* prefab = FindNamed<GameObject>(builder, root);
            if (prefab == nullptr)
                return Fail(lineNumber, "prefabs= names no game object \"" + root + "\"");
            if (!manager.GetAssetToPrefab().emplace(guid, PPtr<GameObject>(prefab)).second)
                return Fail(lineNumber, "prefabs= lists a GUID twice");
            manager.RebuildPrefabIndex();
            return true;
        });
    }
    return FieldResult::kApplied;
}

bool ApplyViewID(GameObjectLine& line)
{
    auto* view = dynamic_cast<NetworkView*>(line.gameObject.FindComponentDerived(NetworkView::kClassId));
    if (view == nullptr)
        return Fail(line.lineNumber, "viewid= needs a NetworkView component");
    int32_t id = 0;
    if (!ParseWholeNumber(line.fields["viewid"], id) || id <= 0)
        return Fail(line.lineNumber, "viewid= needs a positive whole number");
    view->SetViewID(NetworkViewID::MakeSceneID(static_cast<uint32_t>(id)));
    return true;
}

[[maybe_unused]] const bool s_NetworkManagerKind = RegisterObjectKind<NetworkManager>(ApplyNetworkManagerField);
[[maybe_unused]] const bool s_ViewIDField = RegisterGameObjectFields({"viewid"}, GameObjectStage::kPlaced, ApplyViewID);
}
}
