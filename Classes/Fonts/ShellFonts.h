#pragma once
// The Linux shell's installed fonts: the system folder and the user's XDG font folder, and
// the Debian families tried after the engine's own fallback names.

namespace ShellFonts
{
// Null-terminated lists.
const char* const* GetSystemFontFolders();
const char* const* GetPlatformFallbackFontNames();
// Hands both lists to the font engine; call before the engine starts.
void Install();
}
