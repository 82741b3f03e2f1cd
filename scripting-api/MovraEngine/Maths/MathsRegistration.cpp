/*
 * Ties the scripting maths values to the engine at build and start-up. Compile-time checks compare
 * their layouts with the engine's types, because internal calls pass bare addresses with no
 * conversion. RegisterMovraEngineMaths then references each group's link function, and the
 * resolver below serves InternalCallSlot on first use.
 */
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/MathsCommon.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"

namespace MovraEngine
{
// The internal calls read and write these values by address as the engine's own types.
static_assert(sizeof(Vector3) == sizeof(Vector3f) && alignof(Vector3) == alignof(Vector3f));
static_assert(sizeof(Quaternion) == sizeof(Quaternionf) && alignof(Quaternion) == alignof(Quaternionf));
static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f) && alignof(Matrix4x4) == alignof(Matrix4x4f));
// Equal size alone would not show that the second vector starts at the same offset, so that is
// compared too.
static_assert(sizeof(Bounds) == sizeof(MathsBindings::AABB) && offsetof(Bounds, m_Extents) ==
              offsetof(MathsBindings::AABB, m_Extent));
static_assert(sizeof(Ray) == sizeof(MathsBindings::Ray) && offsetof(Ray, m_Direction) ==
              offsetof(MathsBindings::Ray, m_Direction));
// A Color is a Vector4 reinterpreted.
static_assert(sizeof(Color) == sizeof(Vector4) && offsetof(Color, b) == offsetof(Vector4, z));

void RegisterMovraEngineMaths()
{
    // LinkQuaternion and LinkMatrix4x4 are empty: the reference alone keeps their registrations
    // linked.
    detail::LinkStringUtility();
    detail::LinkVectors();
    detail::LinkQuaternion();
    detail::LinkMatrix4x4();
    detail::LinkBounds();
    detail::LinkMathf();
    detail::LinkColours();
}

namespace detail
{
const void* ResolveInternalCall(const char* fullName, const std::type_info& signature)
{
    // The tressel qualifier matters: without it the name finds this function, which would call
    // itself.
    return tressel::ResolveInternalCall(fullName, signature);
}
} // namespace detail
} // namespace MovraEngine
