#include "platform/uikit/NSNotificationCenter.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter center;
    return center;
}

void NSNotificationCenter::addObserver(const void* owner, const std::string& name, Block block)
{
    m_Entries.push_back(Entry{owner, name,
                              [block = std::move(block)](const std::string& n, void* object, const PlistValue*) {
                                  block(n, object);
                              }});
}

void NSNotificationCenter::addObserverWithUserInfo(const void* owner, const std::string& name, InfoBlock block)
{
    m_Entries.push_back(Entry{owner, name, std::move(block)});
}

void NSNotificationCenter::removeObserver(const void* owner)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& entry) { return entry.owner == owner; }),
                    m_Entries.end());
}

void NSNotificationCenter::removeObserver(const void* owner, const std::string& name)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& entry) { return entry.owner == owner && entry.name == name; }),
                    m_Entries.end());
}

void NSNotificationCenter::postNotification(const std::string& name, void* object)
{
    postNotification(name, object, nullptr);
}

void NSNotificationCenter::postNotification(const std::string& name, void* object, const PlistValue* userInfo)
{
    // Blocks may add or remove observers: run a copy.
    std::vector<InfoBlock> blocks;
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
            blocks.push_back(entry.block);
    for (const InfoBlock& block : blocks)
        block(name, object, userInfo);
}

int NSNotificationCenter::observerCount(const std::string& name) const
{
    return static_cast<int>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                          [&](const Entry& entry) { return entry.name == name; }));
}
