#pragma once
// Registration of the platform facades with the run time. Static registrations in a
// static library are dropped unless referenced, so start-up (and tests) call this
// before the run time initialises; it registers the engine-object classes too.
namespace MovraEngine
{
void RegisterMovraEngineCore();

namespace detail
{
void LinkInput();
void LinkPlatformFacades();
void LinkApplication();
} // namespace detail
} // namespace MovraEngine
