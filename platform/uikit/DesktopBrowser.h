#pragma once
// Opens an address in the desktop's browser: xdg-open started with the address as its one
// argument (never through a shell), found on PATH, reaped off the main thread.
#include <string>

// False with the reason when xdg-open could not be started.
bool OpenInDesktopBrowser(const std::string& url, std::string* error = nullptr);
