#pragma once
#include <cstdint>
#include <string>

// The Linux shell's installed fonts: the system folder and the user's XDG font folder, and the
// Debian families tried after the engine's own fallback names.

namespace ShellFonts
{
// Null-terminated lists.
const char* const* GetSystemFontFolders();
const char* const* GetPlatformFallbackFontNames();
// $XDG_DATA_HOME/fonts (a relative value taken from the working folder), ~/.local/share/fonts
// when unset; empty when no home is known. Read afresh; the folder list keeps its first answer.
std::string GetUserFontFolder();
// The system font table's version flags (at least 6.0, 7.0, 8.0, 8.1, 8.2, 9.0) from the device
// record's system version.
void GetVersionFlags(bool flags[6]);
// Hands the lists and the version flags to the font engine; call before the
// engine starts.
void Install();
}
