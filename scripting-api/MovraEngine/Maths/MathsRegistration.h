#pragma once
// Registration of the maths value types with the run time. Static registrations in a
// static library are dropped unless referenced, so start-up (and tests) call this
// before the run time initialises.
namespace MovraEngine
{
void RegisterMovraEngineMaths();

namespace detail
{
void LinkStringUtility();
void LinkVectors();
void LinkQuaternion();
void LinkMatrix4x4();
void LinkBounds();
void LinkMathf();
void LinkColours();
} // namespace detail
} // namespace MovraEngine
