#pragma once
// Small helpers shared by the protocol client's managed classes: byte arrays,
// the run time's array-copy checks, raising the class library's failures, and
// calling a registered method by name on an object's class.
#include <cstdint>

#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"

namespace Game::QNET
{
// The image the game's managed classes register in.
inline constexpr const char* kGameImage = "Game.dll";

using ByteArray = tressel::ArrayOf<uint8_t>;

ByteArray* NewByteArray(int32_t length);

// The checks of the run time's array copy: null arrays are null-reference failures,
// a negative index or length is out of range, a range past an array's end is an
// argument failure. Nothing is copied unless the whole range is valid.
void CheckArrayRange(const tressel::Array* array, int32_t index, int32_t length);
void ArrayCopy(ByteArray* source, int32_t sourceIndex, ByteArray* target, int32_t targetIndex, int32_t length);

// A plain System.Exception carrying the message of the failure that caused it.
[[noreturn]] void RaiseSystemError(const tressel::ManagedException& cause);
std::string ExceptionMessage(const tressel::ManagedException& exception);

// The method of that name and parameter count on the object's class or its bases
// (cached per class); raises InvalidCastException when the class has none.
const tressel::Method* MethodOf(tressel::Object* object, const char* name, int parameterCount);

// Storage of the boxed-item lists (vectors and the 16-bit list): an array of
// references and a used count, grown by doubling.
using ObjectArray = tressel::ArrayOf<tressel::Object*>;
void BoxedAdd(ObjectArray*& items, int32_t& size, tressel::Object* item);
tressel::Object* BoxedAt(ObjectArray* items, int32_t size, int32_t index);
} // namespace Game::QNET
