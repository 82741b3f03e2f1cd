/*
 * Turns bad arguments into managed exceptions before array or list memory is read or copied.
 * ArrayCopy leans on CheckArrayRange for both of its sides, and RaiseSystemError leans on
 * ExceptionMessage for its text. The boxed-list pair leaves the array and its used count with the
 * caller and works on what it is handed. The state shared between calls is the method cache, which
 * sits behind its own mutex.
 */
#include "game/net/ManagedSupport.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/tressel/Class.h"

namespace Game::QNET
{
ByteArray* NewByteArray(int32_t length)
{
    return tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), length);
}

void CheckArrayRange(const tressel::Array* array, int32_t index, int32_t length)
{
    if (array == nullptr)
        tressel::RaiseNullReferenceEmpty();
    if (index < 0 || length < 0)
        tressel::RaiseException("System", "ArgumentOutOfRangeException",
                                "Index and length must be non-negative (index %d, length %d).", index, length);
    // The sum is taken in 64 bits because it can overflow 32: index 2147483647 with length 1 gives
    // 2147483648 and is refused instead of wrapping negative. A range that ends exactly at the
    // array's end passes.
    if (int64_t(index) + length > int64_t(array->length))
        tressel::RaiseArgumentException(
            "The range [%d, %lld) lies outside an array of %u bytes.", index, (long long)(int64_t(index) + length),
            array->length);
}

void ArrayCopy(ByteArray* source, int32_t sourceIndex, ByteArray* target, int32_t targetIndex, int32_t length)
{
    CheckArrayRange(source, sourceIndex, length);
    CheckArrayRange(target, targetIndex, length);
    // memmove, because source and target may be the same array with overlapping ranges.
    if (length > 0)
        std::memmove(target->Items() + targetIndex, source->Items() + sourceIndex, size_t(length));
}

std::string ExceptionMessage(const tressel::ManagedException& exception)
{
    tressel::Exception* object = exception.GetObject();
    if (object == nullptr || object->message == nullptr)
        return std::string();
    return tressel::StringToUtf8(object->message);
}

void RaiseSystemError(const tressel::ManagedException& cause)
{
    std::string message = ExceptionMessage(cause);
    // The message goes through "%s" so that a percent sign in it is not read as a format.
    tressel::RaiseException("System", "Exception", "%s", message.c_str());
}

const tressel::Method* MethodOf(tressel::Object* object, const char* name, int parameterCount)
{
    tressel::CheckNotNull(object);
    tressel::Class* klass = tressel::ObjectClass(object);
    // Keyed by class and the name's address: the callers pass literals.
    static std::mutex s_Lock;
    static std::map<std::pair<tressel::Class*, const char*>, const tressel::Method*> s_Cache;
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        auto found = s_Cache.find({klass, name});
        if (found != s_Cache.end())
            return found->second;
    }
    // Runs outside the lock, so two threads may both miss and search; they store the same result.
    // A failed search raises before the store and is therefore not cached.
    tressel::MethodHandle handle = tressel::FindMethod(klass, name, parameterCount, tressel::kFindInstanceOnly);
    if (!handle)
        tressel::RaiseException("System", "InvalidCastException", "%s has no method %s with %d parameters.",
                                tressel::ClassFullName(klass).c_str(), name, parameterCount);
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Cache[{klass, name}] = handle.method;
    return handle.method;
}

void BoxedAdd(ObjectArray*& items, int32_t& size, tressel::Object* item)
{
    int32_t capacity = int32_t(tressel::ArrayLength(items));
    if (size == capacity)
    {
        // Capacity goes 0, 4, 8, 16. The array is taken by reference because growing replaces it.
        ObjectArray* grown =
            tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), capacity == 0 ? 4 : capacity * 2);
        for (int32_t k = 0; k < size; ++k)
            grown->Items()[k] = items->Items()[k];
        items = grown;
    }
    items->Items()[size++] = item;
}

tressel::Object* BoxedAt(ObjectArray* items, int32_t size, int32_t index)
{
    // Checked against the used count, not the capacity: with 5 items in 8 slots, index 5 is
    // refused.
    if (index < 0 || index >= size)
        tressel::RaiseException("System", "ArgumentOutOfRangeException", "Index %d is outside the %d items.", index,
                                size);
    return items->Items()[index];
}
} // namespace Game::QNET
