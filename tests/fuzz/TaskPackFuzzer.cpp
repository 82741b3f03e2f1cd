// Task pack: the input holds the bit-order pairs of the main file and one sub-pack. The
// harness writes the main file around them (magic, version, the sub-pack's digest, so the
// reader gets past its integrity check to the records) and loads the pack as the game does,
// then decodes every template it holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
void QuietLog(int, const char*)
{
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = []
    {
        af_SetLogCallback(QuietLog);
        // The game reads the pack through the file layers, with the disk searched.
        g_AFilePackMan.SetLayer(0, fuzzsupport::ScratchFolder().c_str(), true);
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    size_t pairs = data[0] % 8;
    if (size < 1 + 4 * pairs)
        return 0;
    const uint8_t* pairBytes = data + 1;
    const uint8_t* sub = pairBytes + 4 * pairs;
    size_t subSize = size - 1 - 4 * pairs;

    const std::string base = "tasks.data";
    fuzzsupport::WriteScratchFile("tasks.data1", sub, subSize);
    unsigned char digest[16] = {};
    TaskPackDigestOfFile((base + "1").c_str(), digest);

    std::vector<uint8_t> main;
    PutU32(main, kTaskPackMagic);
    PutU32(main, kTaskPackVersion);
    PutU32(main, 0);  // script content key
    PutU32(main, 0);  // unread
    PutU32(main, 0);  // total, compared only after every record is in
    PutU32(main, 1);  // one sub-pack
    PutU32(main, static_cast<uint32_t>(pairs));
    main.insert(main.end(), digest, digest + 16);
    main.insert(main.end(), pairBytes, pairBytes + 4 * pairs);
    fuzzsupport::WriteScratchFile("tasks.data", main.data(), main.size());

    ATaskTemplStore* store = ATaskTemplStore::GetInstance();
    bool loaded = LoadTasksFromPack(store, base.c_str());
    std::vector<uint32_t> ids;
    for (auto& n : store->m_AllRecords)
        ids.push_back(n.key);
    if (std::getenv("FUZZ_VERBOSE") != nullptr)
        std::fprintf(stderr, "task pack: loaded %d, %zu records\n", loaded ? 1 : 0, ids.size());
    for (uint32_t id : ids)
        store->GetTaskTemplByID(id);
    store->Release();
    return 0;
}
