#pragma once
// The player's hardware statistics report: installed as the graphics start-up's report hook
// and the shutdown's release hook. Nothing is sent unless the player settings enable it and
// a report address is configured (see platform/services/HardwareStats.h).
void InstallHardwareStatsReport();
