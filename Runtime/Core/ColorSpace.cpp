/*
 * Keeps two installable query callbacks and derives the active colour space from them on each
 * call, with nothing cached, so a replaced query takes effect at the next call.
 */
#include "Runtime/Core/ColorSpace.h"

namespace
{
PlayerSettingsColorSpaceQuery g_PlayerSettingsQuery = nullptr;
SRGBReadWriteQuery g_SRGBQuery = nullptr;
}

void SetActiveColorSpaceQueries(PlayerSettingsColorSpaceQuery playerSettings, SRGBReadWriteQuery srgbReadWrite)
{
    g_PlayerSettingsQuery = playerSettings;
    g_SRGBQuery = srgbReadWrite;
}

void SetPlayerSettingsColorSpaceQuery(PlayerSettingsColorSpaceQuery playerSettings)
{
    g_PlayerSettingsQuery = playerSettings;
}

void SetSRGBReadWriteQuery(SRGBReadWriteQuery srgbReadWrite)
{
    g_SRGBQuery = srgbReadWrite;
}

PlayerSettingsColorSpaceQuery GetPlayerSettingsColorSpaceQuery()
{
    return g_PlayerSettingsQuery;
}

SRGBReadWriteQuery GetSRGBReadWriteQuery()
{
    return g_SRGBQuery;
}

int GetActiveColorSpace()
{
    int stored = kGammaColorSpace;
    // A null query counts as settings that are not loaded; stored is used only after a true
    // answer.
    if (!g_PlayerSettingsQuery || !g_PlayerSettingsQuery(stored))
        return kUninitializedColorSpace;
    if (g_SRGBQuery && g_SRGBQuery())
        return stored;
    return kGammaColorSpace;
}
