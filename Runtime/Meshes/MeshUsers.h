#pragma once
// The draw-now renderers that use a mesh: a circular list of nodes the mesh tells when it
// changes (event 1) or is about to go away (event 0).
#include <cstddef>

class MeshUser
{
public:
    virtual void OnMeshChanged() {}
    virtual void OnMeshDestroyed() = 0;

protected:
    ~MeshUser() = default;
};

// One user's link; it leaves its list when it is destroyed.
struct MeshUserNode
{
    MeshUserNode() = default;
    explicit MeshUserNode(MeshUser* owner) : user(owner) {}
    MeshUserNode(const MeshUserNode&) = delete;
    MeshUserNode& operator=(const MeshUserNode&) = delete;
    ~MeshUserNode() { Unlink(); }

    bool IsInList() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }

    MeshUserNode* prev = this;
    MeshUserNode* next = this;
    MeshUser* user = nullptr;
};

class MeshUsers
{
public:
    enum
    {
        kEventDestroyed = 0,
        kEventChanged = 1,
    };

    MeshUsers() = default;
    MeshUsers(const MeshUsers&) = delete;
    MeshUsers& operator=(const MeshUsers&) = delete;
    // Users still linked are let go, so none points at a list that no longer exists.
    ~MeshUsers()
    {
        while (m_Head.IsInList())
            m_Head.next->Unlink();
    }

    // Moves the node to the front, out of any list it was in.
    void AddToFront(MeshUserNode& node)
    {
        node.Unlink();
        node.next = m_Head.next;
        node.prev = &m_Head;
        m_Head.next->prev = &node;
        m_Head.next = &node;
    }
    bool Empty() const { return !m_Head.IsInList(); }
    size_t Count() const
    {
        size_t count = 0;
        for (const MeshUserNode* node = m_Head.next; node != &m_Head; node = node->next)
            ++count;
        return count;
    }

    // Tells every user, from the first: event 1 calls OnMeshChanged, event 0 OnMeshDestroyed;
    // other events do nothing. A user may leave the list while being told.
    // Defined here so that every asset kind with draw-now users (meshes, sprites) can tell
    // them without linking the mesh library.
    static void Notify(MeshUsers& users, int event)
    {
        if (event != kEventChanged && event != kEventDestroyed)
            return;
        MeshUserNode* node = users.m_Head.next;
        while (node != &users.m_Head)
        {
            MeshUserNode* next = node->next;
            if (node->user != nullptr)
            {
                if (event == kEventChanged)
                    node->user->OnMeshChanged();
                else
                    node->user->OnMeshDestroyed();
            }
            node = next;
        }
    }

private:
    MeshUserNode m_Head;
};
