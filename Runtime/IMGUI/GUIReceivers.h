#pragma once
// The immediate-mode GUI manager's list of OnGUI receivers and the pass that calls
// them, with the per-pass state a receiver's GUI call opens and closes. Receivers are
// behaviours; the scripting layer installs the call that runs one receiver's GUI.
#include "Runtime/Scene/Behaviour.h"

// Runs one receiver's GUI code; layout is 1 for receivers that take part in the layout
// pass. Answers whether the event was used.
typedef bool (*GUIReceiverCall)(Behaviour& receiver, int layout, int second);
typedef bool (*GUIReceiverLayoutFlag)(Behaviour& receiver);

void SetGUIReceiverCall(GUIReceiverCall call, GUIReceiverLayoutFlag layoutFlag);

// Links the node at the end of the receiver list (unlinking it first when linked).
void AddGUIReceiver(BehaviourListNode& node);
int GetGUIReceiverCount();

// One GUI pass over the receivers in list order; receivers with the layout flag are
// called first in a layout pass. Stops when a receiver uses the event. Receivers may
// leave or join the list from inside their call.
bool DoGUIPass();

// The event type of the pass in progress (12: used); 0 outside a pass.
int CurrentGUIEventType();
void SetCurrentGUIEventType(int type);

// Per-receiver state of a GUI call: opened before the receiver's code runs and closed
// after it (by its exception path when it raised).
void BeginGUIState(Behaviour& receiver);
void EndGUIState(bool afterException);
int GUIStateDepth();
