#include "QuarnEngine/Quarn/Patcher/UpdateListMap.h"

namespace PatcherSpace
{
static const uint64_t kPrimes[] = {53ull,        97ull,        193ull,       389ull,       769ull,
                                   1543ull,      3079ull,      6151ull,      12289ull,     24593ull,
                                   49157ull,     98317ull,     196613ull,    393241ull,    786433ull,
                                   1572869ull,   3145739ull,   6291469ull,   12582917ull,  25165843ull,
                                   50331653ull,  100663319ull, 201326611ull, 402653189ull, 805306457ull,
                                   1610612741ull, 3221225473ull, 4294967291ull};

size_t UpdateListMap::NextPrime(size_t n)
{
    for (uint64_t p : kPrimes)
        if (p > n)
            return static_cast<size_t>(p);
    return static_cast<size_t>(kPrimes[sizeof(kPrimes) / sizeof(kPrimes[0]) - 1]);
}

uint64_t UpdateListMap::Hash(const std::string& key)
{
    uint64_t h = 0;
    for (unsigned char c : key)
        h = h * 31 + c;
    return h;
}

UpdateListMap::UpdateListMap() : m_Buckets(NextPrime(100), nullptr) {}

UpdateListMap::~UpdateListMap()
{
    for (Node* n : m_Buckets)
        while (n)
        {
            Node* next = n->next;
            delete n;
            n = next;
        }
}

void UpdateListMap::Rehash(size_t buckets)
{
    std::vector<Node*> fresh(buckets, nullptr);
    for (Node* n : m_Buckets)
        while (n)
        {
            Node* next = n->next;
            size_t b = Hash(n->entry.path) % buckets;
            n->next = fresh[b];
            fresh[b] = n;
            n = next;
        }
    m_Buckets.swap(fresh);
}

bool UpdateListMap::Insert(const std::string& path, const std::string& md5, const std::wstring& fullPath)
{
    if (Find(path))
        return false;
    if (m_Count + 1 > m_Buckets.size())
        Rehash(NextPrime(m_Count + 1));
    size_t b = Hash(path) % m_Buckets.size();
    Node* n = new Node{UpdateListEntry{path, md5, fullPath}, m_Buckets[b]};
    m_Buckets[b] = n;
    ++m_Count;
    m_Order.push_back(&n->entry);
    return true;
}

const UpdateListEntry* UpdateListMap::Find(const std::string& path) const
{
    for (Node* n = m_Buckets[Hash(path) % m_Buckets.size()]; n; n = n->next)
        if (n->entry.path == path)
            return &n->entry;
    return nullptr;
}
} // namespace PatcherSpace

extern "C" bool nativeobj_CallSlot2(void* handle)
{
    return handle && static_cast<NativeHandleObject*>(handle)->Query() != 0;
}

extern "C" void nativeobj_Delete(void* handle)
{
    if (handle)
        delete static_cast<NativeHandleObject*>(handle);
}
