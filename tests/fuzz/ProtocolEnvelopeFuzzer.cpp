// Protocol input of a session: the input is what the server sent. It is cut into pieces
// (the first byte picks the piece size) and goes through the MPPC decompression transform
// into the session's protocol stream, whose decoder cuts out and unmarshals protocols; the
// same bytes are also decoded uncompressed. Managed exceptions are the readers' way to
// refuse input and end that stream.
#include <algorithm>

#include "game/net/Protocol.h"
#include "game/net/Security.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace Game::QNET;

namespace
{
void DecodeAll(ProtocolStream* in)
{
    while (Protocol* p = Protocol::Decode(in))
        Protocol::CallGetType(p);
}

void Feed(const uint8_t* data, size_t size, size_t piece, bool compressed)
{
    ProtocolStream* in = ProtocolStream::New(nullptr);
    DecompressTransform* decompress = compressed ? DecompressTransform::New() : nullptr;
    try
    {
        for (size_t at = 0; at < size; at += piece)
        {
            int32_t n = static_cast<int32_t>(std::min(piece, size - at));
            if (decompress != nullptr)
            {
                Octets* o = Octets::New(data + at, n);
                decompress->Update(o);
                if (o->count > 0)
                    in->PushRaw(o->Data(), o->count);
            }
            else
            {
                in->PushRaw(data + at, n);
            }
            DecodeAll(in);
        }
    }
    catch (const tressel::ManagedException&)
    {
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tressel::Domain* domain = tressel::Initialize("Fuzz");
    (void)domain;
    if (size == 0)
        return 0;
    size_t piece = 1 + data[0] % 64;
    Feed(data + 1, size - 1, piece, true);
    Feed(data + 1, size - 1, piece, false);
    return 0;
}
