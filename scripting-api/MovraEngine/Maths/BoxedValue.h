#pragma once
// For the maths units only: reading the value of a boxed object of one exact class.
#include "platform/tressel/Registration.h"

namespace MovraEngine::detail
{
// The value inside a boxed object whose class is exactly T's, else null (also for null).
template <class T>
const T* Unboxed(tressel::Object* object)
{
    if (object == nullptr || tressel::ObjectClass(object) != tressel::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(tressel::Unbox(object));
}
} // namespace MovraEngine::detail
