// Property-list reader: the input is an XML document. What parses is written back and
// must parse again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/uikit/PropertyList.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlistValue value;
    std::string error;
    if (!ParsePropertyList(reinterpret_cast<const char*>(data), size, value, error))
        return 0;
    std::string text = WritePropertyList(value);
    PlistValue again;
    if (!ParsePropertyList(text.data(), text.size(), again, error))
    {
        std::fprintf(stderr, "property list written by the writer does not parse: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
