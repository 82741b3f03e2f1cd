#pragma once
// The scripting layer's engine classes as one registration: the scripting manager,
// text assets, script assets and script behaviours (class IDs 116, 49, 115 and 114).
// Call before RegisterAllClasses (a player adds it as a native class registrar); it
// also hands the scene code the script queries it makes when adding, cloning and
// destroying components.
void RegisterScriptingClasses();
