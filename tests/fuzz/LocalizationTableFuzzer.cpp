// Bytes as one of the toolkit's localisation texts: the first byte chooses how it is read
// (0: lines, keeping or skipping empty ones; 1: "key = value" lines; 2: comma-separated rows
// with quoting; 3: the translation table, header row first), the rest is the text. Each
// reading ends, and every string it hands back is whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/TextBytesReader.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"
#include "platform/tressel/Text.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// The engine is not started here: the store's log lines are dropped, and its player
// preferences keep nothing (every language read is the default one).
void QuietLog(int32_t, tressel::String*, MovraEngine::Object*)
{
}

tressel::String* DefaultPreference(tressel::String*, tressel::String* fallback)
{
    return fallback;
}

bool KeepNoPreference(tressel::String*, tressel::String*)
{
    return true;
}

size_t Touch(tressel::String* text)
{
    return text != nullptr ? tressel::StringToUtf8(text).size() : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        tressel::AddInternalCall("MovraEngine.Debug::Internal_Log(System.Int32,System.String,MovraEngine.Object)",
                                 tressel::InternalCallOf<&QuietLog>());
        tressel::AddInternalCall("MovraEngine.PlayerPrefs::GetString(System.String,System.String)",
                                 tressel::InternalCallOf<&DefaultPreference>());
        tressel::AddInternalCall("MovraEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",
                                 tressel::InternalCallOf<&KeepNoPreference>());
        XUI::Localization::SetAssetSource([](const std::string&, std::vector<uint8_t>&, std::string&) { return false; });
        tressel::Initialize("Fuzz Localization");
        return true;
    }();
    (void)started;
    if (size < 1 || size > (size_t(1) << 20))
        return 0;
    const int mode = data[0] % 4;
    ++data;
    --size;
    auto* bytes = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(bytes->Items(), data, size);
    XUI::TextBytesReader* reader = XUI::TextBytesReader::New(bytes);
    size_t seen = 0;
    switch (mode)
    {
    case 0:
        // Every line ends the reading sooner or later: at most one per byte, and one more.
        for (size_t lines = 0; reader->CanRead(); ++lines)
        {
            if (lines > size + 1)
                __builtin_trap();
            seen += Touch(reader->ReadLine((lines & 1) != 0));
        }
        break;
    case 1:
        for (const auto& [key, value] : reader->ReadDictionary())
            seen += key.size() + value.size();
        break;
    case 2:
        for (size_t rows = 0; XUI::GrowList<tressel::String*>* row = reader->ReadCsvRow(); ++rows)
        {
            if (rows > size + 1)
                __builtin_trap();
            for (int32_t i = 0; i < row->count; ++i)
                seen += Touch(row->items->Items()[i]);
        }
        break;
    default:
        if (XUI::Localization::LoadCsv(data, size))
        {
            for (const auto& [key, values] : XUI::Localization::get_dictionary())
                seen += key.size() + values.size();
            seen += XUI::Localization::get_knownLanguages().size();
        }
        XUI::Localization::Reset();
        break;
    }
    (void)seen;
    return 0;
}
