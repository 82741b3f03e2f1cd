#pragma once
// Drives the immediate-mode GUI once per frame: a GUI pass for every queued input event
// that is not a plain pointer move, and a repaint per rendered frame. Behaviours without
// automatic layout see each event first; then the others take a layout pass, are sorted
// by GUI depth and get the event front to back (stopping at the first that uses it) or
// are repainted back to front. Keeps the keyboard control between passes and tells the
// player whether the GUI had the pointer. Main thread only.
#include <string>
#include <list>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Memory/PoolNodeAllocator.h"

class Behaviour;

struct GUIPersistentState
{
    int keyboardControl = 0;
    int keyboardFocusShown = 1;
    GUIWindowList* windowList = nullptr;

    void MoveIntoState(GUIState& state);
    void MoveOutOfState(GUIState& state);
};

struct GUIObjectNode
{
    int depth;
    Behaviour* object;
};

// The ordered GUI objects. Nodes come from a pool of fixed 48-byte blocks, so rebuilding the list
// on every pass does not touch the general allocator.
enum
{
    kGUIObjectNodeBlockSize = 48,
    kGUIObjectNodeChunkSize = 32768,
    kGUIObjectNodeLabel = 62,  // "PoolAlloc"
};
typedef std::list<GUIObjectNode, PoolNodeAllocator<GUIObjectNode>> GUIObjectList;

// What one pass did, for the player's trace.
struct GUIPassRecord
{
    InputEvent event;        // as it entered the pass, absolute coordinates
    int64_t readAs;          // its type as controls read it outside any clip
    int64_t typeAfter;       // 12 when something used it
    std::string sentTo;      // the objects called, comma-separated, in call order
    std::string usedBy;      // the object whose call used it, empty otherwise
    int hotControl;
    int keyboardControl;
};

// One trace line: "frame F: gui TYPE at (X, Y) reads TYPE, sent to A, B, used by C, hot H,
// keyboard K"; positions in the shortest form that reads back exactly.
std::string FormatGUIPassLine(unsigned frame, const GUIPassRecord& record);
// The player's --gui-trace: prints a line per pass with the frame the callback gives.
void SetGUITrace(bool enabled, unsigned (*frame)());
bool IsGUITraceOn();
// Under --gui-trace: "frame F: gui layout of OWNER" and the tree's debug text below it.
void PrintGUILayoutTree(const std::string& owner, const std::string& tree);

class IMGUIManager
{
public:
    static void InitializeModule();
    static void CleanupModule();

    void ProcessInputEvents();
    void Repaint();
    void DoGUIEvent(InputEvent& event, bool isInputEvent);

    bool GetMouseUsed() const { return m_MouseUsed; }
    GUIPersistentState& GetPersistentState() { return m_Persistent; }
    const GUIObjectList& GetGUIObjects() const { return m_Objects; }

    // Called after every pass when set (the player's --gui-trace).
    static void SetPassObserver(void (*observer)(const GUIPassRecord& record));

private:
    // Calls an object still present (GUI code may destroy others during a pass).
    bool CallObject(Behaviour* object, int layout);
    void ReportPass(const InputEvent& entry, int64_t typeAfter);

    bool m_MouseUsed = false;
    FixedSizeAllocator m_ObjectNodes{"mempoolalloc", kGUIObjectNodeBlockSize, kGUIObjectNodeChunkSize,
                                     kGUIObjectNodeLabel};
    GUIObjectList m_Objects{PoolNodeAllocator<GUIObjectNode>(&m_ObjectNodes)};
    InputEvent m_LastEvent;
    GUIPersistentState m_Persistent;
    Behaviour* m_Dialog = nullptr;
    // For the trace: names, since a GUI call may destroy the objects it names.
    std::vector<std::string> m_CalledNames;
    std::string m_UsedByName;
};

IMGUIManager& GetIMGUIManager();

// The player loop's GUI steps.
void InstallIMGUIPlayerHooks();
