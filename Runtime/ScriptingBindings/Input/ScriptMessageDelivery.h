#pragma once
// The script message queue's receiver: each delivered message becomes a call of the named
// method on the target's script components, its argument a boxed integer or float, a
// managed string, an object array of such values, or nothing.
void InstallScriptMessageDelivery();
