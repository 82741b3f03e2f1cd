#pragma once
// Fixture of the protocol client's managed tests: starts the run time once, captures
// the console, and builds octets and streams from byte lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/net/OctetsStream.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Runtime.h"

namespace NetTest
{
using Bytes = std::vector<uint8_t>;

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Whether any console line holds the text.
    bool ConsoleHas(const std::string& part) const;
    std::string ConsoleText() const;
};

Game::QNET::Common::Octets* MakeOctets(const Bytes& bytes);
Game::QNET::Common::OctetsStream* MakeStream(const Bytes& bytes);
Bytes Used(Game::QNET::Common::Octets* o);
Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& bytes);
tressel::String* Text(const char* utf8);

// The managed class of the exception the call raised, or null when it raised none.
tressel::Class* RaisedClass(const std::function<void()>& call);

template <class E>
bool Raises(const std::function<void()>& call)
{
    tressel::Class* raised = RaisedClass(call);
    return raised != nullptr && tressel::IsSubclassOf(raised, tressel::ClassOf<E>());
}
} // namespace NetTest
