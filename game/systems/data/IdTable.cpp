/*
 * Finds managed records by id through a hash index laid over a list. The list holds the values in
 * the order they were added, and the index maps each key to its place there, so growing the index
 * never moves a value. Every lookup goes through Probe, which relies on free slots remaining.
 * Single keys are never removed; Clear empties everything at once.
 */
#include "game/systems/data/IdTable.h"

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<IdTable> s_IdTableClass("Game.dll", "", "IdTable", [](tressel::ClassBuilder<IdTable>& c)
                                          {
                                              c.Field("values", &IdTable::values);
                                              c.Field("slots", &IdTable::slots);
                                          });

constexpr int32_t kFirstCapacity = 16;

// The multiplier is odd, so keys that differ in their low bits start at different slots.
uint32_t SlotHash(int32_t key) { return static_cast<uint32_t>(key) * 2654435761u; }

tressel::ArrayOf<int32_t>* NewSlots(int32_t capacity)
{
    // Two integers per slot, which must start as zero to count as free.
    return tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), capacity * 2);
}

// The slot of key, or of the free place where it would go.
int32_t Probe(tressel::ArrayOf<int32_t>* slots, int32_t key)
{
    // The mask needs a power of two as slot count. With 16 slots, keys 1 and 17 both start at slot
    // 1, and the later one moves on to slot 2.
    const uint32_t mask = slots->length / 2 - 1;
    uint32_t at = SlotHash(key) & mask;
    int32_t* items = slots->Items();
    while (items[at * 2 + 1] != 0 && items[at * 2] != key)
        at = (at + 1) & mask;
    return static_cast<int32_t>(at);
}
} // namespace

IdTable* IdTable::New()
{
    auto* table = static_cast<IdTable*>(tressel::NewObject(tressel::ClassOf<IdTable>()));
    table->values = tressel::NewList<tressel::Object*>();
    table->slots = NewSlots(kFirstCapacity);
    return table;
}

int32_t IdTable::Count() const { return tressel::ListCount(values); }

int32_t IdTable::IndexOf(int32_t key) const
{
    const int32_t at = Probe(slots, key);
    const int32_t stored = slots->Items()[at * 2 + 1];
    return stored != 0 ? stored - 1 : -1;
}

tressel::Object* IdTable::Find(int32_t key) const
{
    const int32_t index = IndexOf(key);
    return index >= 0 ? tressel::ListAt(values, index) : nullptr;
}

bool IdTable::Add(int32_t key, tressel::Object* value)
{
    if (IndexOf(key) >= 0)
        return false;
    // Kept at most half full.
    if ((Count() + 1) * 2 > static_cast<int32_t>(slots->length / 2))
    {
        // With 16 slots the ninth key gets here, as (8 + 1) * 2 exceeds 16. The array's length is
        // twice its slot count, so using it as the capacity doubles the slots.
        tressel::ArrayOf<int32_t>* old = slots;
        slots = NewSlots(static_cast<int32_t>(old->length));
        for (uint32_t i = 0; i < old->length / 2; ++i)
            if (old->Items()[i * 2 + 1] != 0)
            {
                // The start slot depends on the mask, so each key is placed anew; its stored index
                // stays valid.
                const int32_t at = Probe(slots, old->Items()[i * 2]);
                slots->Items()[at * 2] = old->Items()[i * 2];
                slots->Items()[at * 2 + 1] = old->Items()[i * 2 + 1];
            }
    }
    // Probed after any growth, since a slot of the old array means nothing in the new one.
    const int32_t at = Probe(slots, key);
    tressel::ListAdd(values, value);
    slots->Items()[at * 2] = key;
    // The value is already in the list, so the count equals its index + 1.
    slots->Items()[at * 2 + 1] = Count();
    return true;
}

void IdTable::Set(int32_t key, tressel::Object* value)
{
    const int32_t index = IndexOf(key);
    if (index < 0)
        Add(key, value);
    else
        values->items->Items()[index] = value;
}

void IdTable::Clear()
{
    tressel::ListClear(values);
    // Old slots would point past the end of the emptied list.
    slots = NewSlots(kFirstCapacity);
}

tressel::Object* IdTable::ValueAt(int32_t index) const { return tressel::ListAt(values, index); }
} // namespace Game
