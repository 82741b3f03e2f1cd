/*
 * Turns failed argument guards into GameExceptions whose text begins with the argument's number.
 * The templates in the header do their own tests and call the Fail functions, while the three
 * number guards test and throw here.
 */
#include "game/ui-glue/pegnet/PegErrors.h"

namespace Game::PegNet
{
namespace
{
const char* const kGuardLead = "Argument ";

std::string Lead(int argument) { return kGuardLead + std::to_string(argument); }
} // namespace

void GameAssert::FailNull(int argument) { throw GameException(Lead(argument) + " must not be null"); }

void GameAssert::FailNullItem(int argument, int index)
{
    // The index counts from 0 and names the first null item, where the caller's loop stops.
    throw GameException(Lead(argument) + ": item " + std::to_string(index) + " is null");
}

void GameAssert::FailEmpty(int argument) { throw GameException(Lead(argument) + " must not be empty"); }

void GameAssert::NotNegative(int value, int argument)
{
    if (value < 0)
        throw GameException(Lead(argument) + " must not be negative");
}

void GameAssert::Positive(int value, int argument)
{
    if (value <= 0)
        throw GameException(Lead(argument) + " must be positive");
}

void GameAssert::NotLessThan(int value, int bound, int argument, int boundArgument)
{
    // Equal values pass, so a range of 3 to 3 is accepted.
    if (value < bound)
        throw GameException(Lead(argument) + " must not be less than argument " + std::to_string(boundArgument) +
                            " of the call");
}
} // namespace Game::PegNet
