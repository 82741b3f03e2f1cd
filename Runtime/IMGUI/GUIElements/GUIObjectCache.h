#pragma once
// The objects the GUI's repaint names by instance ID over and over (its styles' fonts and
// backgrounds, its clip materials, a font's texture), resolved once and kept for as long as no
// object has been registered or destroyed since (the scene generation): until then each ID still
// names the same object, so a destroyed object or a style that names another ID is never
// answered from the cache. Main thread only.
#include <cstdint>

class Object;

// FindObjectByInstanceId(id), through the cache.
Object* FindGUIObject(int32_t id);
// The same when the object is of class `classID` or derives from it, else null.
Object* FindGUIObject(int32_t id, int classID);
