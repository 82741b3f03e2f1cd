// File-package reader: the input is one package file. It is opened as the game opens its
// packages (read-only, then again for update) and every entry is read, by name through the
// entry tree and by index.
#include <cstdlib>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
enum { kReadOnlyLayer = 3, kUpdateLayer = 4 };
// Entries read by index get a buffer of their recorded length; the reader itself
// decides whether such a length is believable, so only the harness's own buffer is capped.
const uint32_t kLargestDirectRead = 1u << 22;

void QuietLog(int, const char*)
{
}

bool Initialize()
{
    af_SetLogCallback(QuietLog);
    g_AFilePackMan.SetLayer(kReadOnlyLayer, fuzzsupport::ScratchFolder().c_str(), false);
    g_AFilePackMan.SetLayerReadOnly(kReadOnlyLayer, true);
    g_AFilePackMan.SetLayer(kUpdateLayer, fuzzsupport::ScratchFolder().c_str(), false);
    return true;
}

void ReadEverything(AFilePackage& package)
{
    std::vector<std::string> names;
    for (int i = 0; i < package.GetFileNumber(); ++i)
    {
        FILEENTRY_READ* read = package.GetFileEntryByIndex(i);
        if (read == nullptr || read->szFileName == nullptr)
            continue;
        names.push_back(read->szFileName);
        FILEENTRY entry;
        AFilePackage::CopyEntryInfo(&entry, read);
        if (entry.dwLength <= kLargestDirectRead)
        {
            std::vector<unsigned char> buffer(entry.dwLength ? entry.dwLength : 1);
            uint32_t length = entry.dwLength;
            package.ReadFile(entry, buffer.data(), &length);
        }
        if (entry.dwCompressedLength <= kLargestDirectRead)
        {
            std::vector<unsigned char> buffer(entry.dwCompressedLength ? entry.dwCompressedLength : 1);
            uint32_t length = entry.dwCompressedLength;
            package.ReadCompressedFile(entry, buffer.data(), &length);
        }
    }
    for (const std::string& name : names)
    {
        unsigned char* bytes = nullptr;
        uint32_t length = 0;
        if (package.OpenSharedFile(name.c_str(), &bytes, &length))
            std::free(bytes);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    fuzzsupport::WriteScratchFile("fuzz.pck", data, size);
    {
        AFilePackage package;
        if (package.InnerOpen(kReadOnlyLayer, "fuzz.pck", "fuzz", AFilePackage::OPENEXIST, false, false))
        {
            ReadEverything(package);
            package.Close(true);
        }
    }
    {
        AFilePackage package;
        if (package.InnerOpen(kUpdateLayer, "fuzz.pck", "fuzz", AFilePackage::OPENEXIST, false, false))
        {
            ReadEverything(package);
            package.Close(true);
        }
    }
    return 0;
}
