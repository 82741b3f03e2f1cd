#pragma once
// Native bodies of the internal calls of the immediate-mode GUI. Event: a managed handle over one input event
// record that it either owns (made by Init or InitCopy, freed by Cleanup) or borrows
// from the GUI pass (InitPtr, never freed here).

// Keeps the unit with these bodies in the program and lets a GUI pass make the managed
// master event current; call before the run time registers its calls.
void RegisterIMGUIBindings();

// Lets the windows layer run each window's managed function (GUI.CallWindowDelegate) and
// drop the handles a window keeps on its function, skin and style.
void InstallGUIWindowFunctionCalls();

// Whether a record was made by Init or InitCopy and not yet cleaned up.
bool IsOwnedEventRecord(const void* record);
