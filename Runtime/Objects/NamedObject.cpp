/*
 * Gives NamedObject its transfer slots and a name setter that takes null as empty and leaves an
 * equal name alone.
 */
#include "Runtime/Objects/NamedObject.h"

#include <cstring>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Set(name, GetMemoryLabel());
}
