#pragma once
// The bodies of the Display internal calls, answered by the display manager.
void RegisterDisplayBindings();
// Lets the display manager's display list and the screen manager's pending events (the
// displays-updated event among them) reach the managed Display class.
void InstallDisplayEventDelivery();
