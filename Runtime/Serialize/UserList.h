#pragma once
// Links between an object and the objects that use it: either side drops its link in
// constant time, and the used object can notify every user. Two lists can also be
// linked to each other, each entry knowing where its partner sits in the other list.
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
class MessageIdentifier;
class UserList;

class UserListNode
{
public:
    explicit UserListNode(Object* owner) : m_Owner(owner) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    void Clear();
    bool IsInList() const { return m_List != nullptr; }
    Object* GetOwner() const { return m_Owner; }
    UserList* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }

private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List = nullptr;
    int m_Index = -1;
};

class UserList
{
public:
    explicit UserList(Object* owner) : m_Owner(owner) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    void AddUser(UserListNode& node);
    void RemoveAt(int index);
    void Clear();
    void Reserve(int count) { m_Entries.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
    static void LinkMutually(UserList& a, UserList& b);
    // Sends the message without data to every entry's owner, last entry first; entries that
    // a handler removes are skipped.
    void NotifyAll(const MessageIdentifier& message);

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    Object* GetOwner() const { return m_Owner; }
    // The owner an entry stands for: the node's owner, or the linked list's owner.
    Object* GetEntryOwner(int index) const;
    int GetBackIndex(int index) const { return m_Entries[static_cast<size_t>(index)].backIndex; }

private:
    struct Entry
    {
        void* target; // UserListNode* when backIndex is -1, else the linked UserList*
        int backIndex;
    };
    Object* m_Owner;
    std::vector<Entry> m_Entries;
};
