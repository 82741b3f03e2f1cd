/*
 * Builds the tree that describes a class's stored layout, compares and searches such trees, and
 * keeps the registry of former field names. The builder holds one current node: BeginField opens a
 * child below it and EndField closes it, adding its size and alignment mark to the father, so the
 * two calls must pair up. Align acts on the child closed last and therefore comes after its
 * EndField. Former names are looked up while a field is opened, so they must be registered before
 * the tree is generated.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

void TypeTreeNode::Construct()
{
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    // A byte size of -1 means variable, and a byte offset of -1 means the value does not lie
    // inside the object.
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
    m_FormerNames.clear();
}

void TypeTreeNode::CopyFrom(const TypeTreeNode& other)
{
    // Copying the list copies each child through CopyFrom, which already points the grandchildren
    // at the new child; only the direct children still have the old father.
    m_Children = other.m_Children;
    for (TypeTreeNode& child : m_Children)
        child.m_Father = this;
    // The copy of an inner node keeps the source's father, though it is not in that father's list;
    // whoever puts it into another tree sets the pointer.
    m_Father = other.m_Father;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    m_FormerNames = other.m_FormerNames;
}

const TypeTreeNode* TypeTreeNode::FindChildByPath(const char* path) const
{
    const TypeTreeNode* node = this;
    const char* part = path;
    for (;;)
    {
        const char* dot = strchr(part, '.');
        // For "a.b" the first part has length 1 and the second starts after the dot. A part is not
        // null-terminated at the dot, so both length and bytes are compared.
        const size_t length = dot ? static_cast<size_t>(dot - part) : strlen(part);
        const TypeTreeNode* found = nullptr;
        for (const TypeTreeNode& child : node->m_Children)
        {
            if (child.m_Name.size() == length && memcmp(child.m_Name.data(), part, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        node = found;
        if (dot == nullptr)
            return node;
        part = dot + 1;
    }
}

bool TypeTreesEqual(const TypeTreeNode& a, const TypeTreeNode& b)
{
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version)
        return false;
    // Of the flags only the alignment bit counts, since it changes the bytes that follow. Index,
    // offset and the other flags can differ in equal trees.
    if (((a.m_MetaFlag ^ b.m_MetaFlag) & kMetaFlagAlignBytes) != 0)
        return false;
    if (a.m_Children.size() != b.m_Children.size())
        return false;
    auto ia = a.m_Children.begin();
    auto ib = b.m_Children.begin();
    for (; ia != a.m_Children.end(); ++ia, ++ib)
    {
        if (!TypeTreesEqual(*ia, *ib))
            return false;
    }
    return true;
}

void TypeTreeBuildTransfer::BeginField(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
{
    TypeTreeNode* node;
    if (m_Current != nullptr)
    {
        m_Current->m_Children.emplace_back();
        node = &m_Current->m_Children.back();
        node->m_Father = m_Current;
        // A child inherits its father's flags, except the mark that something below aligns: that
        // one travels upward, from Align and EndField, and would be false on a fresh child.
        node->m_MetaFlag = (metaFlags | m_Current->m_MetaFlag) & ~static_cast<uint32_t>(kMetaFlagAnyChildAligns);
    }
    else
    {
        // With no field open, the node is the caller's root, not a new one.
        node = m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;

    // An ignored debug field stays in the tree but uses up no index, so the fields after it are
    // numbered as if it were absent.
    if ((node->m_MetaFlag & kMetaFlagDebugProperty) && (m_Flags & kTransferIgnoreDebugProperties))
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    m_Current = node;

    const uint8_t* pointer = static_cast<const uint8_t*>(data);
    // Only data inside the object gets an offset. A temporary, such as the local count or item of
    // TransferSTLArray, lies outside and keeps -1.
    if (m_ObjectAddress != nullptr && pointer != nullptr && pointer >= m_ObjectAddress &&
        pointer < m_ObjectAddress + m_ObjectSize)
        node->m_ByteOffset = static_cast<int32_t>(pointer - m_ObjectAddress);
    node->m_DirectPtr = const_cast<void*>(data);

    node->m_FormerNames.clear();
    // Pending names serve one field only and win over the registry, which is asked by the father's
    // type and this field's name.
    if (m_PendingFormerNames != nullptr)
    {
        node->m_FormerNames = *m_PendingFormerNames;
        m_PendingFormerNames = nullptr;
    }
    else if (node->m_Father != nullptr)
    {
        if (const std::set<std::string>* former =
                FindRenamedFieldFormerNames(node->m_Father->m_Type.c_str(), node->m_Name.c_str()))
            node->m_FormerNames.assign(former->begin(), former->end());
    }
}

void TypeTreeBuildTransfer::EndField()
{
    if (m_Current == nullptr)
        return;
    TypeTreeNode* child = m_Current;
    TypeTreeNode* father = child->m_Father;
    m_Current = father;
    if (father == nullptr)
        return;
    // Once variable, a father stays variable: children of 4 and 1 bytes make 5, but a string among
    // them makes -1. Padding is not counted, so the sum can be less than the bytes taken in the
    // stream.
    if (father->m_ByteSize == -1 || child->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kMetaFlagAnyChildAligns)
        father->m_MetaFlag |= kMetaFlagAnyChildAligns;
}

void TypeTreeBuildTransfer::BeginArrayField(const char* name, const char* typeName, const void* countData,
                                            uint32_t metaFlags)
{
    // The "size" child is added first and the element after it, so the element is the last child
    // of an array node. TypeTreeConversion.cpp relies on this.
    BeginField(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    BeginField("size", "int", countData, 0);
    m_Current->m_ByteSize = 4;
    EndField();
}

void TypeTreeBuildTransfer::EndArrayField()
{
    // Set before EndField, so that the father becomes variable too.
    if (m_Current)
        m_Current->m_ByteSize = -1;
    EndField();
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (m_Current)
        m_Current->m_Version = version;
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    m_Current->m_Children.back().m_MetaFlag |= kMetaFlagAlignBytes;
    m_Current->m_MetaFlag |= kMetaFlagAnyChildAligns;
}

void TypeTreeBuildTransfer::TransferTypelessData(const char* name, uint32_t metaFlags)
{
    // Unlike BeginArrayField, this adds no "size" child: the byte element is the only child, and
    // so still the last one.
    BeginField(name, "TypelessData", nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    BeginField("data", "UInt8", nullptr, metaFlags);
    m_Current->m_ByteSize = 1;
    EndField();
    m_RawDataPending = true;
    // Comes after the "data" child is closed, as EndField would otherwise leave the sum of 1 here.
    m_Current->m_ByteSize = -1;
    EndField();
    Align();
}

void TypeTreeBuildTransfer::TransferString(std::string& data)
{
    // The characters of a string are not a field of their own: the array is flagged hidden (1).
    int32_t length = static_cast<int32_t>(data.size());
    BeginArrayField("Array", "Array", &length, 1);
    char item = 0;
    Transfer(item, "data");
    EndArrayField();
    Align();
}

void GenerateTypeTree(Object& object, TypeTreeNode& root, int flags)
{
    root.Construct();
    const ClassRecord* record = FindClassRecord(object.GetClassIdOfInstance());
    // Without a class record the object size is 0, so no field gets an offset.
    TypeTreeBuildTransfer transfer(flags, root, &object, record ? record->size : 0);
    object.VirtualBuildTypeTree(transfer);
}

namespace
{
// Orders keys by their text and not by pointer, so a lookup with another copy of the same name
// finds the entry.
struct RenamedFieldKeyLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int c = strcmp(a.first, b.first);
        if (c != 0)
            return c < 0;
        return strcmp(a.second, b.second) < 0;
    }
};

std::map<std::pair<const char*, const char*>, std::set<std::string>, RenamedFieldKeyLess>* g_RenamedFields = nullptr;
}

// The key keeps the two pointers and not copies, so className and currentName must stay valid
// until the registry is freed; formerName is copied. Registering the same name twice has no
// further effect.
void RegisterRenamedField(const char* className, const char* formerName, const char* currentName)
{
    if (g_RenamedFields == nullptr)
        g_RenamedFields = new std::map<std::pair<const char*, const char*>, std::set<std::string>, RenamedFieldKeyLess>();
    (*g_RenamedFields)[std::make_pair(className, currentName)].insert(formerName);
}

const std::set<std::string>* FindRenamedFieldFormerNames(const char* className, const char* currentName)
{
    if (g_RenamedFields == nullptr || className == nullptr || currentName == nullptr)
        return nullptr;
    const auto found = g_RenamedFields->find(std::make_pair(className, currentName));
    return found != g_RenamedFields->end() ? &found->second : nullptr;
}

int GetRenamedFieldCount()
{
    if (g_RenamedFields == nullptr)
        return 0;
    int count = 0;
    // Counts former names, not fields: one field with two former names adds 2.
    for (const auto& entry : *g_RenamedFields)
        count += static_cast<int>(entry.second.size());
    return count;
}

void CleanupRenamedFieldRegistry()
{
    delete g_RenamedFields;
    g_RenamedFields = nullptr;
}

namespace
{
void CreateRenamedFieldRegistry()
{
    // A registry already made by an earlier registration is kept, with its entries.
    if (g_RenamedFields == nullptr)
        g_RenamedFields = new std::map<std::pair<const char*, const char*>, std::set<std::string>, RenamedFieldKeyLess>();
}

// Made at engine start, freed at engine shut-down; a registration outside a running engine
// (a tool, a test) still makes it on first use.
void* s_RenamedFieldCallbacks =
    RegisterStartupCallbacks(&s_RenamedFieldCallbacks, &CreateRenamedFieldRegistry, &CleanupRenamedFieldRegistry, 0);
} // namespace
