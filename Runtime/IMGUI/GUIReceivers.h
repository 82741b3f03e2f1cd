#pragma once
// The immediate-mode GUI manager's list of OnGUI receivers and the pass that calls
// them, with the per-pass state a receiver's GUI call opens and closes. Receivers are
// behaviours; the scripting layer installs the call that runs one receiver's GUI.
#include <vector>

#include "Runtime/Scene/Behaviour.h"

struct GUIOwnerState;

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

// The receivers in list order, a copy the caller may walk while the list changes.
std::vector<Behaviour*> GetGUIReceivers();
bool IsGUIReceiverListed(Behaviour& receiver);
// One receiver's GUI call (layout 1 for the layout and dispatch passes); answers
// whether the event was used.
bool CallGUIReceiver(Behaviour& receiver, int layout);
bool GUIReceiverUsesLayout(Behaviour& receiver);

// The control-ID owner of a receiver, made on first use and kept for its life.
GUIOwnerState& GetGUIOwnerStateOf(Behaviour& receiver);
void ForgetGUIOwnerStates();

// The type of the GUI state's current event (12: used).
int CurrentGUIEventType();
void SetCurrentGUIEventType(int type);

// Per-receiver state of a GUI call: opens the clip stack and the GUI state with the
// receiver's owner state before its code runs and closes them after it; after an
// exception the clip stack is simply emptied.
void BeginGUIState(Behaviour& receiver);
void EndGUIState(bool afterException);
int GUIStateDepth();
