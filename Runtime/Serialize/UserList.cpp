/*
 * Keeps both ends of a link between a user list and its users in step. An entry points at a node
 * (back index -1) or at another list, with its partner's position there. Since both ends store
 * positions, moving an entry means telling its other end the new index.
 */
#include "Runtime/Serialize/UserList.h"

#include <algorithm>

#include "Runtime/Objects/MessageIdentifier.h"

void UserListNode::Clear()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveAt(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::AddUser(UserListNode& node)
{
    // A node sits in one list at a time; adding it again to the same list moves it to the end.
    node.Clear();
    node.m_List = this;
    node.m_Index = GetCount();
    m_Entries.push_back(Entry{&node, -1});
}

void UserList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    const size_t last = m_Entries.size() - 1;
    // The last entry fills the hole: removing 1 out of 0 to 3 moves entry 3 to 1 and corrects the
    // index its other end holds.
    if (static_cast<size_t>(index) != last)
    {
        Entry moved = m_Entries[last];
        m_Entries[static_cast<size_t>(index)] = moved;
        if (moved.backIndex == -1)
            static_cast<UserListNode*>(moved.target)->m_Index = index;
        else
            static_cast<UserList*>(moved.target)->m_Entries[static_cast<size_t>(moved.backIndex)].backIndex = index;
    }
    m_Entries.pop_back();
}

void UserList::Clear()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // RemoveAt on a partner list can rewrite back indices in this one, so an entry is read
        // only when its turn comes.
        const Entry entry = m_Entries[i];
        if (entry.backIndex == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.target);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            static_cast<UserList*>(entry.target)->RemoveAt(entry.backIndex);
        }
    }
    std::vector<Entry>().swap(m_Entries);
}

void UserList::LinkMutually(UserList& a, UserList& b)
{
    const int countA = a.GetCount();
    const int countB = b.GetCount();
    a.m_Entries.push_back(Entry{&b, countB});
    b.m_Entries.push_back(Entry{&a, countA});
}

Object* UserList::GetEntryOwner(int index) const
{
    const Entry& entry = m_Entries[static_cast<size_t>(index)];
    if (entry.backIndex == -1)
        return static_cast<UserListNode*>(entry.target)->GetOwner();
    return static_cast<UserList*>(entry.target)->GetOwner();
}

void UserList::NotifyAll(const MessageIdentifier& message)
{
    size_t position = m_Entries.size();
    while (position > 0)
    {
        --position;
        MessageData data;
        if (Object* owner = GetEntryOwner(static_cast<int>(position)))
            SendMessageToObject(owner, message, data);
        // Handlers may shorten the list: at position 5 with 3 entries left, the walk goes on at 2.
        position = std::min(position, m_Entries.size());
    }
}
