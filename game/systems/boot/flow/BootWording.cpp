/*
 * Rewords a text in one pass over its bytes: outer spaces and a leading "has " are cut first, then
 * capitals, spacing and the closing mark are settled while copying. The overload with a byte count
 * works on that finished sentence and swaps just the size inside the brackets.
 */
#include "game/systems/boot/flow/BootWording.h"

#include <cctype>

#include "game/systems/boot/flow/NativeUpdateBridge.h"

namespace Game::Boot
{
namespace
{
bool IsClosingMark(char c) { return c == '.' || c == '?' || c == '!'; }
} // namespace

std::string AsSentence(const std::string& text)
{
    size_t from = 0;
    size_t to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])))
        --to;
    std::string body = text.substr(from, to - from);
    if (body.empty())
        return body;
    if (body.rfind("has ", 0) == 0)
        body = body.substr(4);

    std::string shown;
    shown.reserve(body.size() + 1);
    bool sentenceStart = true;
    for (char c : body)
    {
        // "now ?" closes as "now?".
        if ((IsClosingMark(c) || c == ',') && !shown.empty() && shown.back() == ' ')
            shown.pop_back();
        // Only ASCII letters change case: the bytes of other scripts pass as they are.
        if (sentenceStart && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        // A digit also ends the sentence start: in "1.5 k" the dot sets the flag and the 5 clears
        // it, so the k stays lower case.
        if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
            sentenceStart = false;
        else if (IsClosingMark(c))
            sentenceStart = true;
        shown += c;
    }
    if (!IsClosingMark(shown.back()))
        shown += '.';
    return shown;
}

std::string AsSentence(const std::string& text, int64_t bytes)
{
    std::string shown = AsSentence(text);
    const std::string mark = "(size ";
    const size_t from = shown.find(mark);
    const size_t to = from == std::string::npos ? from : shown.find(')', from);
    if (bytes <= 0 || to == std::string::npos)
        return shown;
    // In "(size 1.5 K)" the five characters between the mark and the bracket are replaced; for
    // 1500 bytes they become "1.46 KB".
    return shown.replace(from + mark.size(), to - from - mark.size(), NativeUpdateBridge::FormatByteSize(bytes));
}
} // namespace Game::Boot
