#pragma once
// UpdateState: how far the update flow has got. The flow sets the count of updates it needs
// and raises the count applied as each one lands; the start-up's package step reads
// IsComplete to open the installed update data.
#include <cstdint>

namespace Game::UpdateState
{
// The updates the flow needs; a negative count is none known.
void SetRequiredCount(int32_t count);
void SetCurrentCount(int32_t count);
int32_t RequiredCount();
int32_t CurrentCount();
// True when a required count is known and the current count reaches it.
bool IsComplete();
void ResetForTests();
} // namespace Game::UpdateState
