#pragma once
// The application's shared cookie storage and URL cache: every web view and URL request sends
// and keeps its cookies here, and web views keep their GET pages answered 200 here, so clearing them clears them for the
// whole application. Both lock: requests may be made on worker threads.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class HTTPCookieStorage
{
public:
    static HTTPCookieStorage& sharedStorage();
    // Cookies by host; sent back to the same host only.
    void setCookie(const std::string& host, const std::string& name, const std::string& value);
    // Keeps the name and value of a Set-Cookie field; its attributes are ignored, a field
    // without a name is dropped.
    void setCookieFromHeader(const std::string& host, const std::string& field);
    // "a=1; b=2" for the host; "" when it has none.
    std::string cookieHeader(const std::string& host) const;
    size_t cookieCount() const;
    size_t cookieCount(const std::string& host) const;
    void deleteAllCookies();

private:
    mutable std::mutex m_Mutex;
    std::map<std::string, std::map<std::string, std::string>> m_Cookies;
};

// Kept in memory, the oldest dropped first beyond the smaller of the two capacities (there is
// no disk store: the disk capacity bounds it as well, so either at 0 keeps nothing).
class URLCache
{
public:
    static URLCache& sharedURLCache();
    static constexpr size_t kDefaultMemoryCapacity = 4u << 20;
    static constexpr size_t kDefaultDiskCapacity = 20u << 20;
    // False when there is no page kept for the URL.
    bool cachedResponse(const std::string& url, std::string& page) const;
    // Keeps the page unless it is larger than the capacity.
    void storeResponse(const std::string& url, const std::string& page);
    void removeAllCachedResponses();
    size_t responseCount() const;
    size_t memoryCapacity() const;
    size_t diskCapacity() const;
    void setMemoryCapacity(size_t bytes);
    void setDiskCapacity(size_t bytes);
    // Back to the default capacities, empty (tests).
    void resetForTests();

private:
    size_t Capacity() const { return m_MemoryCapacity < m_DiskCapacity ? m_MemoryCapacity : m_DiskCapacity; }
    void Trim();
    struct Entry
    {
        std::string url;
        std::string page;
    };
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries; // oldest first
    size_t m_MemoryCapacity = kDefaultMemoryCapacity;
    size_t m_DiskCapacity = kDefaultDiskCapacity;
};
