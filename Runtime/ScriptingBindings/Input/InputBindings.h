#pragma once
// Native bodies of the internal calls of Input and Screen: key and button state from
// the input manager's bit sets, axes, touches, acceleration, sensors, and the screen
// manager's size, orientation, resolution requests and idle timer.

// Keeps the unit with these bodies in the program and has the input queries raise
// their errors as managed exceptions; call before the run time registers its calls.
void RegisterInputBindings();
