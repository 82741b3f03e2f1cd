#pragma once
// The patcher's prompts and statuses as the drawn boot view shows them. The patcher words them
// tersely in lower case ("has required new version (size 1.5 K). update now"), and the logs and
// the prompts' answers keep those texts; on screen each reads as a sentence instead: a leading
// "has " goes, every sentence starts with a capital, no space stands before its closing mark
// and the text ends with one ("Required new version (size 1.5 K). Update now.", which fits the
// loading band's status line as the terse text does).
#include <cstdint>
#include <string>

namespace Game::Boot
{
std::string AsSentence(const std::string& text);
// The same sentence with the size in its "(size 1.5 K)" worded as the loading band's transfer
// line words the update's `bytes` ("(size 1.46 KB)"): the prompt, the status line and the bar
// name one size. Without a known size (bytes <= 0) or a size in the text, AsSentence(text).
std::string AsSentence(const std::string& text, int64_t bytes);
} // namespace Game::Boot
