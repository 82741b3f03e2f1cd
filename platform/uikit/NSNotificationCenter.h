#pragma once
// The default notification centre: observers register a block for a name (and an owner
// token to remove them by); posting runs every block of that name in registration order
// with the posting object and the notification's user information (null when it has none).
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/PropertyList.h"

class NSNotificationCenter
{
public:
    typedef std::function<void(const std::string& name, void* object)> Block;
    typedef std::function<void(const std::string& name, void* object, const PlistValue* userInfo)> InfoBlock;

    static NSNotificationCenter& defaultCenter();

    void addObserver(const void* owner, const std::string& name, Block block);
    void addObserverWithUserInfo(const void* owner, const std::string& name, InfoBlock block);
    // Every registration of the owner; with a name only those of that name.
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    void postNotification(const std::string& name, void* object);
    void postNotification(const std::string& name, void* object, const PlistValue* userInfo);
    int observerCount(const std::string& name) const;

private:
    struct Entry
    {
        const void* owner;
        std::string name;
        InfoBlock block;
    };
    std::vector<Entry> m_Entries;
};
