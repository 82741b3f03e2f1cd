#pragma once
// The file list of the update pack being installed: pack-relative path -> expected MD5 and
// destination. A chained hash table whose bucket counts follow a prime list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PatcherSpace
{
struct UpdateListEntry
{
    std::string path;
    std::string md5;
    std::wstring fullPath;
};

class UpdateListMap
{
public:
    UpdateListMap();
    ~UpdateListMap();
    UpdateListMap(const UpdateListMap&) = delete;
    UpdateListMap& operator=(const UpdateListMap&) = delete;

    bool Insert(const std::string& path, const std::string& md5, const std::wstring& fullPath);
    const UpdateListEntry* Find(const std::string& path) const;
    size_t GetBucketCount() const { return m_Buckets.size(); }
    size_t GetCount() const { return m_Count; }
    // Entries in insertion order.
    const std::vector<const UpdateListEntry*>& InOrder() const { return m_Order; }

    static uint64_t Hash(const std::string& key);
    // The first prime of the list above n.
    static size_t NextPrime(size_t n);

private:
    struct Node
    {
        UpdateListEntry entry;
        Node* next;
    };
    void Rehash(size_t buckets);

    std::vector<Node*> m_Buckets;
    size_t m_Count = 0;
    std::vector<const UpdateListEntry*> m_Order;
};
} // namespace PatcherSpace

extern "C"
{
// Calls the native object's first operation after its destructors; non-zero result -> true.
bool nativeobj_CallSlot2(void* handle);
void nativeobj_Delete(void* handle);
}

// The interface of native objects the managed code holds as handles.
class NativeHandleObject
{
public:
    virtual ~NativeHandleObject() = default;
    virtual int32_t Query() = 0;
};
