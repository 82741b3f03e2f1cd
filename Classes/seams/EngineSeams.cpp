// The engine's seams: objects, serialization, scripting, player loop, animation, physics,
// navigation, terrain, particles, input, text and textures.
#include "Classes/seams/PlayerSeams.h"

#include "Runtime/Player/PlayerModuleHooks.h"

void AddEngineSeams(std::vector<PlayerSeam>& seams)
{
    seams.insert(seams.end(), {
        MOVRA_SEAM_FIELD(GetEngineModuleHooks(), platformShutdown, "Runtime/Input/InputModule.cpp: InstallInputModule"),
    });
}
