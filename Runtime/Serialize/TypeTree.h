#pragma once
// Type trees: the self-description of a class's stored layout, one node per field in
// walk order, and the transfer that builds them from the same class walk that reads
// and writes the binary form.
#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

class Object;

class TypeTreeNode
{
public:
    TypeTreeNode() { Construct(); }
    TypeTreeNode(const TypeTreeNode& other) { CopyFrom(other); }
    TypeTreeNode& operator=(const TypeTreeNode& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    void Construct();
    void DestroyChildren() { m_Children.clear(); }
    // Copies the node and its subtree; the copied children point at their new fathers.
    void CopyFrom(const TypeTreeNode& other);
    // Dot-separated path of field names below this node; null when a part is not found.
    const TypeTreeNode* FindChildByPath(const char* path) const;

    std::list<TypeTreeNode> m_Children;
    TypeTreeNode* m_Father;
    std::string m_Type;
    std::string m_Name;
    int32_t m_ByteSize;
    int32_t m_Index;
    int32_t m_IsArray;
    int32_t m_Version;
    uint32_t m_MetaFlag;
    int32_t m_ByteOffset;
    void* m_DirectPtr;
    // Names this field was stored under before, from the former-name registry (native
    // classes) or the field's own metadata (script fields). Not part of the layout:
    // equality ignores them.
    std::vector<std::string> m_FormerNames;
};

bool TypeTreesEqual(const TypeTreeNode& a, const TypeTreeNode& b);

class TypeTreeBuildTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsRemap = false;
    static constexpr bool kIsTypeTree = true;

    TypeTreeBuildTransfer(int flags, TypeTreeNode& root, const void* objectAddress, size_t objectSize)
        : m_Flags(flags), m_Root(&root), m_Current(nullptr),
          m_ObjectAddress(static_cast<const uint8_t*>(objectAddress)), m_ObjectSize(objectSize)
    {
    }

    int GetFlags() const { return m_Flags; }
    bool NeedsInstanceIdRemapping() const { return (m_Flags & kTransferNeedsInstanceIdRemapping) != 0; }

    void BeginField(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
    void EndField();
    void BeginArrayField(const char* name, const char* typeName, const void* countData, uint32_t metaFlags);
    void EndArrayField();
    void SetVersion(int version);
    void Align();
    void TransferTypelessData(const char* name, uint32_t metaFlags);
    void TransferTypelessDataRaw() { m_RawDataPending = false; }
    // The next opened field also takes these former names (script fields, whose names the
    // registry does not know). The list must outlive that BeginField.
    void PendFormerNames(const std::vector<std::string>* names) { m_PendingFormerNames = names; }
    TypeTreeNode* GetCurrentNode() { return m_Current; }
    void SetCurrentByteSize(int32_t size)
    {
        if (m_Current)
            m_Current->m_ByteSize = size;
    }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        BeginField(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndField();
        // A string describes its padding on its own "Array" child (TransferString): the string
        // node only carries the descendant mark, as in the stored form.
        if constexpr (SerializeTraits<T>::kAlignAfter && !std::is_same_v<T, std::string>)
            Align();
    }

    template <class T>
    void TransferBasicData(T&)
    {
        SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
    }

    void TransferString(std::string& data);

    template <class Container>
    void TransferSTLArray(Container& data)
    {
        int32_t count = static_cast<int32_t>(data.size());
        BeginArrayField("Array", "Array", &count, 0);
        typename Container::value_type item{};
        Transfer(item, "data");
        EndArrayField();
    }

private:
    int m_Flags;
    TypeTreeNode* m_Root;
    TypeTreeNode* m_Current;
    const uint8_t* m_ObjectAddress;
    size_t m_ObjectSize;
    int32_t m_NextIndex = 0;
    bool m_RawDataPending = false;
    const std::vector<std::string>* m_PendingFormerNames = nullptr;
};

// Describes an object's stored layout: resets the root and runs its type-tree walk.
void GenerateTypeTree(Object& object, TypeTreeNode& root, int flags);

// Former field names that class registrations record. Type trees carry them on the
// current field's node, so data stored under a former name loads (TypeTreeConversion.h).
void RegisterRenamedField(const char* className, const char* formerName, const char* currentName);
// The former names of (class, current field), in byte order; null when there are none.
const std::set<std::string>* FindRenamedFieldFormerNames(const char* className, const char* currentName);
int GetRenamedFieldCount();
void CleanupRenamedFieldRegistry();
