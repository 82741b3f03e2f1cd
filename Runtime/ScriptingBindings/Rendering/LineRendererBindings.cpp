// Internal calls of LineRenderer: widths, colours, points and the world-space switch.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <cstdint>

#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"

namespace RenderingBindings
{
namespace
{
// Strict this: a null, dead or non-line object raises System.NullReferenceException.
::LineRenderer& ThisLine(ScriptingObjectPtr self)
{
    ::LineRenderer* line = dynamic_cast<::LineRenderer*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // The dereference below relies on the raise not returning.
    if (line == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *line;
}

// Turns a struct passed by pointer into a reference, raising a null reference exception with the
// text "(null)" when the pointer is null.
template <class T>
const T& LineArgument(const T* pointer)
{
    if (pointer == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return *pointer;
}

void LineRenderer_INTERNAL_CALL_SetWidth(ScriptingObjectPtr self, float start, float end)
{
    ThisLine(self).SetWidth(start, end);
}

void LineRenderer_INTERNAL_CALL_SetColors(ScriptingObjectPtr self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    ::LineRenderer& line = ThisLine(self);
    // The object is resolved on its own line first, so a bad this is reported before a null
    // colour. The order in which the two colours are checked is unspecified in C++, but both raise
    // the same exception.
    line.SetColors(LineArgument(start), LineArgument(end));
}

void LineRenderer_INTERNAL_CALL_SetVertexCount(ScriptingObjectPtr self, int32_t count)
{
    ThisLine(self).SetVertexCount(count);
}

void LineRenderer_INTERNAL_CALL_SetPosition(ScriptingObjectPtr self, int32_t index, const Vector3f* position)
{
    ::LineRenderer& line = ThisLine(self);
    // The position is checked before SetPosition is entered, so a null pointer leaves the line
    // unchanged.
    line.SetPosition(index, LineArgument(position));
}

bool LineRenderer_get_useWorldSpace(ScriptingObjectPtr self) { return ThisLine(self).GetUseWorldSpace(); }
void LineRenderer_set_useWorldSpace(ScriptingObjectPtr self, bool value) { ThisLine(self).SetUseWorldSpace(value); }

// One managed name and the native body registered for it.
struct LineBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// The word given is both the managed method name and the end of the function name, so
// get_useWorldSpace binds LineRenderer_get_useWorldSpace.
#define LINE_BODY(name) {"MovraEngine.LineRenderer::" #name, tressel::InternalCallOf<&LineRenderer_##name>()}
const LineBodyEntry kLineBodies[] = {
    LINE_BODY(INTERNAL_CALL_SetWidth),    LINE_BODY(INTERNAL_CALL_SetColors), LINE_BODY(INTERNAL_CALL_SetVertexCount),
    LINE_BODY(INTERNAL_CALL_SetPosition), LINE_BODY(get_useWorldSpace),       LINE_BODY(set_useWorldSpace),
};
#undef LINE_BODY

// Registers the rows during static initialisation; the table has to be defined above it.
const bool s_LineBodiesRegistered = [] {
    for (const LineBodyEntry& entry : kLineBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Empty, but a call to it ties this object file into the link so that the static registration is
// not dropped from a library.
void LinkLineRendererBindings() {}
} // namespace RenderingBindings
