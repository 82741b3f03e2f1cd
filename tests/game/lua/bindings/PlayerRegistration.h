#pragma once
// The managed modules and game classes registered in the player's start-up order, once per
// process.
namespace LuaTest
{
void RegisterAsThePlayerDoes();
} // namespace LuaTest
