#pragma once
// The shell's side of screen recording and dictation: the screen recorder gets the presented
// frames (read back) and the audio kit's mixed output while it records, and the scripts'
// "ReplayKit" and "speech" modules are installed, dictation hearing the file microphone.
#include <string>

// Call once the shell's folders are known; dataFolder is the bundle's "Data".
void InstallScreenRecordingAndDictation(const std::string& dataFolder, const std::string& documents, int screenWidth,
                                        int screenHeight);
