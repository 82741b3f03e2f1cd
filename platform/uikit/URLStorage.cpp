/*
 * Two process-wide stores: cookies in a map by host and then by name, and pages in a list with the
 * oldest first. The public methods that touch an object's data hold its mutex while they do,
 * whereas Trim and Capacity count on the caller holding it, since std::mutex cannot be locked
 * twice by one thread. Storing a page and changing a capacity both end in Trim, which keeps the
 * total within the limit.
 */
#include "platform/uikit/URLStorage.h"

HTTPCookieStorage& HTTPCookieStorage::sharedStorage()
{
    // Made at the first call and never deleted, so a worker thread still running at exit does not
    // find it destroyed.
    static auto* s_storage = new HTTPCookieStorage();
    return *s_storage;
}

void HTTPCookieStorage::setCookie(const std::string& host, const std::string& name, const std::string& value)
{
    std::lock_guard lock(m_Mutex);
    m_Cookies[host][name] = value;
}

namespace
{
std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}
} // namespace

void HTTPCookieStorage::setCookieFromHeader(const std::string& host, const std::string& field)
{
    // Only the first "=" splits, so "id=a=b; Path=/" keeps the name "id" with the value "a=b". No
    // lock is taken here because setCookie takes it.
    const std::string pair = field.substr(0, field.find(';'));
    const size_t eq = pair.find('=');
    if (eq == std::string::npos)
        return;
    const std::string name = TrimSpaces(pair.substr(0, eq));
    if (!name.empty())
        setCookie(host, name, TrimSpaces(pair.substr(eq + 1)));
}

std::string HTTPCookieStorage::cookieHeader(const std::string& host) const
{
    std::lock_guard lock(m_Mutex);
    std::string header;
    const auto jar = m_Cookies.find(host);
    if (jar == m_Cookies.end())
        return header;
    // The map sorts by name, so the header lists cookies alphabetically, not in the order they
    // were set.
    for (const auto& cookie : jar->second)
        header += (header.empty() ? "" : "; ") + cookie.first + "=" + cookie.second;
    return header;
}

size_t HTTPCookieStorage::cookieCount() const
{
    std::lock_guard lock(m_Mutex);
    size_t count = 0;
    for (const auto& host : m_Cookies)
        count += host.second.size();
    return count;
}

size_t HTTPCookieStorage::cookieCount(const std::string& host) const
{
    std::lock_guard lock(m_Mutex);
    const auto jar = m_Cookies.find(host);
    return jar == m_Cookies.end() ? 0 : jar->second.size();
}

void HTTPCookieStorage::deleteAllCookies()
{
    std::lock_guard lock(m_Mutex);
    m_Cookies.clear();
}

URLCache& URLCache::sharedURLCache()
{
    static auto* s_cache = new URLCache();
    return *s_cache;
}

bool URLCache::cachedResponse(const std::string& url, std::string& page) const
{
    std::lock_guard lock(m_Mutex);
    // A hit does not move the entry, so pages are dropped by the time they were stored, not by
    // their last use.
    for (const Entry& entry : m_Entries)
        if (entry.url == url)
        {
            page = entry.page;
            return true;
        }
    return false;
}

void URLCache::storeResponse(const std::string& url, const std::string& page)
{
    std::lock_guard lock(m_Mutex);
    // A page over the limit would make Trim drop every entry and then the page itself, so it is
    // turned away before the list is touched.
    if (page.size() > Capacity())
        return;
    // Removing the old entry keeps one page per URL and lets the new one count as the newest. The
    // loop must stop after the erase, which invalidates its iterator.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->url == url)
        {
            m_Entries.erase(it);
            break;
        }
    m_Entries.push_back(Entry{url, page});
    Trim();
}

void URLCache::removeAllCachedResponses()
{
    std::lock_guard lock(m_Mutex);
    m_Entries.clear();
}

size_t URLCache::responseCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_Entries.size();
}

size_t URLCache::memoryCapacity() const
{
    std::lock_guard lock(m_Mutex);
    return m_MemoryCapacity;
}

size_t URLCache::diskCapacity() const
{
    std::lock_guard lock(m_Mutex);
    return m_DiskCapacity;
}

void URLCache::setMemoryCapacity(size_t bytes)
{
    std::lock_guard lock(m_Mutex);
    m_MemoryCapacity = bytes;
    Trim();
}

void URLCache::setDiskCapacity(size_t bytes)
{
    std::lock_guard lock(m_Mutex);
    m_DiskCapacity = bytes;
    Trim();
}

void URLCache::resetForTests()
{
    std::lock_guard lock(m_Mutex);
    m_Entries.clear();
    m_MemoryCapacity = kDefaultMemoryCapacity;
    m_DiskCapacity = kDefaultDiskCapacity;
}

void URLCache::Trim()
{
    size_t total = 0;
    for (const Entry& entry : m_Entries)
        total += entry.page.size();
    // With a capacity of 10 and pages of 4, 4 and 5 bytes the total is 13; dropping the first
    // leaves 9 and the loop ends. Only page text counts, not URLs.
    while (!m_Entries.empty() && total > Capacity())
    {
        total -= m_Entries.front().page.size();
        m_Entries.erase(m_Entries.begin());
    }
}
