#pragma once
// The defaults of the interface's short overloads, as attributes on its own members: each
// parameter a short overload fills carries ParameterDefaultAttribute with the default's source
// text, and each short overload carries PlainMarkerAttribute. One table names them all, by
// class and signature, so the areas that register the members need not link this library.
#include <string>
#include <vector>

namespace MovraEngine
{
// One short overload and the longer form whose trailing parameters it fills. A row without a
// short form only gives the long form's trailing parameters their defaults: no overload omits them.
struct ShortOverload
{
    const char* className;  // "MovraEngine.Physics"
    const char* method;     // "Raycast"
    const char* shortForm;  // parameter types, as tressel::MethodParameterList gives them; or null
    const char* longForm;
    // The source text of each default, for the long form's last parameters.
    std::vector<const char*> defaults;
};

const std::vector<ShortOverload>& ShortOverloads();

// Attaches the table's attributes to the registered members (the run time calls it once every
// class is described). A class absent from the program is passed over: its area is not linked.
void ApplyShortOverloadTable();
// The rows the last application could not attach, one line each ("MovraEngine.X::M(...): why").
const std::vector<std::string>& UnattachedShortOverloads();
} // namespace MovraEngine
