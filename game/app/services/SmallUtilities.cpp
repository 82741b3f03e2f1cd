#include "game/app/services/SmallUtilities.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>

#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"

namespace Game
{
namespace DiskSpace
{
namespace
{
std::function<bool(uint64_t*)>& Query()
{
    static std::function<bool(uint64_t*)> query;
    return query;
}
} // namespace

void SetQuery(std::function<bool(uint64_t*)> query) { Query() = std::move(query); }

bool TryGetFreeSpace(uint64_t& bytes)
{
    uint64_t value = 0;
    const bool ok = Query() ? Query()(&value) : luahost_GetFreeDiskSpace(&value);
    bytes = ok ? value : 0;
    return ok;
}

uint64_t GetFreeSpace(const std::string&)
{
    uint64_t bytes = 0;
    TryGetFreeSpace(bytes);
    return bytes;
}

bool HasFreeSpace(const std::string& path, uint64_t needed)
{
    // The free count is unsigned here, so "negative" cannot occur: at least `needed` is asked.
    return GetFreeSpace(path) >= needed;
}
} // namespace DiskSpace

bool GameTimer::Tick(float dt)
{
    if ((interval == 0.0f && targetFrames == 0) || stopped)
        return false;
    if (interval > 0.0f)
        elapsed += dt;
    else if (targetFrames > 0)
        frames += 1;
    const bool fires = (elapsed > 0.0f && elapsed >= interval) || (targetFrames > 0 && frames >= targetFrames);
    if (!fires)
        return false;
    if (action)
        action();
    elapsed = 0.0f;
    frames = 0;
    stopped = !repeat;
    return true;
}

bool GameTimer::TickFrames(int32_t n)
{
    if (targetFrames == 0 || stopped)
        return false;
    frames += n;
    if (frames < targetFrames)
        return false;
    if (action)
        action();
    frames = 0;
    stopped = !repeat;
    return true;
}

void GameTimer::Clear()
{
    interval = 0.0f;
    elapsed = 0.0f;
    targetFrames = 0;
    frames = 0;
}

void GameTimer::Restart()
{
    elapsed = 0.0f;
    frames = 0;
    stopped = false;
}

bool XmlPairTable::Parse(const std::string& text)
{
    pairs.clear();
    // No network, no entity expansion, no external DTD: the text is plain data.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "pairs.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> guard(doc, &xmlFreeDoc);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root)
        return false;
    for (xmlNodePtr child = root->children; child; child = child->next)
    {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (!child->properties)
            return false;
        xmlChar* key = xmlGetProp(child, reinterpret_cast<const xmlChar*>(kKeyAttribute));
        xmlChar* value = xmlGetProp(child, reinterpret_cast<const xmlChar*>(kValueAttribute));
        if (key && value)
        {
            std::string k(reinterpret_cast<const char*>(key));
            std::string v(reinterpret_cast<const char*>(value));
            xmlFree(key);
            xmlFree(value);
            if (!pairs.emplace(k, v).second)
                throw std::invalid_argument("An item with the same key has already been added: " + k);
            continue;
        }
        if (key)
            xmlFree(key);
        if (value)
            xmlFree(value);
    }
    return true;
}

std::string NoCacheUrl::AddRandomQuery(const std::string& address)
{
    const char separator = address.find('?') != std::string::npos ? '&' : '?';
    std::mt19937 random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const int32_t n = static_cast<int32_t>(random() & 0x7fffffffu);
    return address + separator + kParameter + "=" + std::to_string(n);
}
} // namespace Game
