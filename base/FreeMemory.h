#pragma once
// Gives the pages of freed memory back to the system. The C heap keeps what is freed on its
// lists, resident, for later allocations; once a load, a warm-up or a recording has freed its
// transient memory, nothing will ask for that much again soon.
void ReturnFreeMemoryToSystem();
