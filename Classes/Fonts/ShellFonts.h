#pragma once
#include <string>

// The Linux shell's installed fonts: the system folder and the user's XDG font folder, and
// the Debian families tried after the engine's own fallback names.

namespace ShellFonts
{
// Null-terminated lists.
const char* const* GetSystemFontFolders();
const char* const* GetPlatformFallbackFontNames();
// $XDG_DATA_HOME/fonts (a relative value taken from the working folder), ~/.local/share/fonts
// when unset; empty when no home is known. Read afresh; the folder list keeps its first answer.
std::string GetUserFontFolder();
// Hands both lists to the font engine; call before the engine starts.
void Install();
}
