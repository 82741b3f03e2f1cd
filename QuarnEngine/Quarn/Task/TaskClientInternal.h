#pragma once
// What the task runtime's sources share: little-endian reads of server notices, the template
// store, an emptied tree entry and a template's child by id.
#include <cstdint>
#include <cstring>

#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"

namespace
{
inline uint32_t LE32(const unsigned char* p)

{
    return TaskU32(p, 0);
}

inline uint16_t LE16(const unsigned char* p)
{
    return TaskU16(p, 0);
}

inline ATaskTemplStore* Store()
{
    return ATaskTemplStore::GetInstance();
}

inline void ClearEntry(ActiveTaskEntry& e)
{
    std::memset(&e, 0, sizeof(e));
    e.parent = e.prev = e.next = e.child = kTaskNoIndex;
}

inline ATaskTempl* ChildById(const ATaskTempl* parent, uint32_t id)
{
    if (!parent)
        return nullptr;
    for (ATaskTempl* c = parent->m_pFirstChild; c; c = c->m_pNextSibling)
        if (c->GetID() == id)
            return c;
    return nullptr;
}
} // namespace
