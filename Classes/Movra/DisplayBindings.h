#pragma once
// The bodies of the Display internal calls, answered by the display manager.
void RegisterDisplayBindings();
