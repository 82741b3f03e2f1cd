/*
 * Gathers the seam entries of the four table functions into one sorted list and turns it into
 * text, probing each slot only as its line is written.
 */
#include "Classes/seams/PlayerSeams.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/StandIns.h"

std::vector<PlayerSeam> PlayerSeamTable()
{
    std::vector<PlayerSeam> seams;
    AddEngineSeams(seams);
    AddRenderingSeams(seams);
    AddShellSeams(seams);
    AddGameSeams(seams);
    // Byte order puts capitals first, so "XUIText..." precedes "af_...".
    std::sort(seams.begin(), seams.end(),
              [](const PlayerSeam& a, const PlayerSeam& b) { return std::strcmp(a.name, b.name) < 0; });
    return seams;
}

std::string FormatPlayerSeams()
{
    std::string out;
    for (const PlayerSeam& seam : PlayerSeamTable())
    {
        out += seam.name;
        out += ": ";
        const bool set = seam.isSet();
        bool standIn = false;
        if (set && *seam.standIn != 0)
            for (const auto& [name, reason] : StandIns::List())
                if (name == seam.standIn)
                {
                    out += "stand-in: " + reason;
                    standIn = true;
                    break;
                }
        if (!standIn)
            out += set ? seam.installer : "open";
        out += '\n';
    }
    return out;
}
