// The game's seams: Lua layer, game systems, UI toolkit and widgets, network, and the maker's
// engine and SDK.
#include "Classes/seams/PlayerSeams.h"

void AddGameSeams(std::vector<PlayerSeam>& seams)
{
    (void)seams;
}
