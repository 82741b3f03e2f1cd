#pragma once
// The Lua module "task" (opened by the native module registry through luaopen_task) and
// the two text routines it shares with other native modules: UTF-16 to UTF-8, and the
// Base64 variant whose alphabet ends in "+" and "-".
#include <cstddef>
#include <cstdint>
#include <string>

#include "QuarnEngine/Quarn/ACommon/Utf8Text.h"

struct lua_State;


void Base64Alt_BuildDecodeTable(unsigned char table[256]);
bool Base64Alt_IsValid(const unsigned char table[256], unsigned char c);
// Decodes a whole Base64Alt text into out (which must hold length / 4 * 3 bytes plus a
// terminating 0). The text must be a multiple of 4 characters of the alphabet, with at most
// two padding characters at its very end; padding yields no bytes. Answers the number of
// bytes decoded, or -1 for a text that breaks these rules.
int Base64Alt_Decode(const unsigned char table[256], const char* text, size_t length, unsigned char* out);

extern "C" int luaopen_task(lua_State* L);
