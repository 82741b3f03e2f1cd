#pragma once
// The seams the running player calls through: process-wide hooks, service tables, provider
// functions and callback slots that one subsystem sets for another. Each entry says who
// installs it in the player (or the real default it keeps), and asks the slot itself whether
// it is set, so that `movra-player --list-seams` shows what a run really has.
#include <string>
#include <vector>

struct PlayerSeam
{
    // The setter (or slot) as the code names it, unique in the table.
    const char* name;
    // Who installs it in the player ("file: function"), or "default: ..." for a slot that keeps
    // a real default of its own.
    const char* installer;
    // True while the slot is set (or holds its real default).
    bool (*isSet)();
    // The stand-in registered where Linux lacks the service behind the seam (empty: none).
    const char* standIn = "";
};

// Each table file adds its own seams.
void AddEngineSeams(std::vector<PlayerSeam>& seams);
void AddRenderingSeams(std::vector<PlayerSeam>& seams);
void AddShellSeams(std::vector<PlayerSeam>& seams);
void AddGameSeams(std::vector<PlayerSeam>& seams);

// Every seam, ordered by name.
std::vector<PlayerSeam> PlayerSeamTable();
// One line per seam, in the table's order: "NAME: INSTALLER" when set, "NAME: stand-in: REASON"
// when its stand-in is in effect, "NAME: open" when nothing set it.
std::string FormatPlayerSeams();

// An entry for a field of a hook or service table reached through its accessor.
#define MOVRA_SEAM_FIELD(table, field, installer) \
    PlayerSeam { #table "." #field, installer, [] { return static_cast<bool>(table.field); } }
// An entry named "NAME.field" for a field of a table handed over whole to a setter (NAME) and
// read back through `table`.
#define MOVRA_SEAM_SETTER_FIELD(name, table, field, installer) \
    PlayerSeam { name "." #field, installer, [] { return static_cast<bool>(table.field); } }
// A slot read through its own getter or test (true while it holds a function or table).
#define MOVRA_SEAM(name, installer, probe) \
    PlayerSeam { name, installer, [] { return static_cast<bool>(probe); } }
// A test seam that answers with its real default while it is empty.
#define MOVRA_SEAM_DEFAULT(name, installer) \
    PlayerSeam { name, installer, [] { return true; } }
