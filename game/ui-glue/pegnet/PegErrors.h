#pragma once
// The parsing library's two exception types and the argument guards of its constructors.
#include <stdexcept>
#include <string>

namespace Game::PegNet
{
// Bad grammar or argument: a failed guard, a rule run before it was defined, a key
// without definition, a custom matcher that moved backwards, a captor of the wrong shape.
class GameException : public std::runtime_error
{
public:
    explicit GameException(const std::string& message) : std::runtime_error(message) {}
};

// Inconsistent use of the machinery (a node stepped against its nature, a slice out of
// range, scopes left open at the end of a parse).
class PegInternalException : public std::runtime_error
{
public:
    explicit PegInternalException(const std::string& message) : std::runtime_error(message) {}
};

struct GameAssert
{
    template <class T>
    static void NotNull(const T& value, int argument)
    {
        if (value == nullptr)
            FailNull(argument);
    }
    template <class Items>
    static void NoNullItems(const Items& items, int argument)
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == nullptr)
                FailNullItem(argument, static_cast<int>(i));
    }
    template <class Items>
    static void NotEmpty(const Items& items, int argument)
    {
        if (items.empty())
            FailEmpty(argument);
    }
    static void NotNegative(int value, int argument);
    static void Positive(int value, int argument);
    static void NotLessThan(int value, int bound, int argument, int boundArgument);

    [[noreturn]] static void FailNull(int argument);
    [[noreturn]] static void FailNullItem(int argument, int index);
    [[noreturn]] static void FailEmpty(int argument);
};
} // namespace Game::PegNet
