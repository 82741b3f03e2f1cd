// The session's own protocol classes: type ids, size limits and priorities, the marshalled
// forms of the carrier and the reply, deep clones, and the errors of missing or short streams.
#include "game/net/Protocol.h"
#include "tests/game/net/NetTestSupport.h"

using namespace NetTest;
using namespace Game::QNET;
using Common::MarshalException;

namespace
{
class SessionProtocolTest : public Fixture
{
};

TEST_F(SessionProtocolTest, TypesLimitsAndPriorities)
{
    struct Case
    {
        Protocol* p;
        int32_t type, maxSize, priority;
    };
    const Case cases[] = {
        {EmptyProtocol::New(), 0, 16, 0},
        {KeyExchangeProtocol::New(), 2, 32, 101},
        {ResponseProtocol::New(), 3, 1024, 101},
        {ClientDataProtocol::New(), 34, 65535, 1},
        {ServerDataProtocol::New(), 56, 65536, 1},
        {KeepAliveProtocol::New(), 90, 16, 0},
        {CompressedTextProtocol::New(), 7101, 32768, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Protocol::CallGetType(c.p), c.type);
        EXPECT_EQ(c.p->maxSize, c.maxSize) << c.type;
        EXPECT_EQ(c.p->priority, c.priority) << c.type;
    }

}

TEST_F(SessionProtocolTest, MarshalledForms)
{
    ClientDataProtocol* carrier = ClientDataProtocol::New();
    const Bytes inner = {0x16, 0x00, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5};
    carrier->message = MakeOctets(inner);
    Bytes expected = {11};
    expected.insert(expected.end(), inner.begin(), inner.end());
    EXPECT_EQ(Used(carrier->Marshal(OctetsStream::New())), expected) << "the compact length 11, then the bytes";

    EXPECT_EQ(Used(ResponseProtocol::New()->Marshal(OctetsStream::New())).size(), 12u) << "1 + 4 + 1 + 6 x 1";

    OctetsStream* stream = OctetsStream::New();
    EmptyProtocol* empty = EmptyProtocol::New();
    EXPECT_EQ(empty->Marshal(stream), stream);
    EXPECT_EQ(stream->count, 0);
    OctetsStream* input = MakeStream({7});
    EXPECT_EQ(empty->Unmarshal(input), input);
    EXPECT_FALSE(input->Eos()) << "nothing is read";
}

TEST_F(SessionProtocolTest, ClonesCopyTheirOctets)
{
    CompressedTextProtocol* source = CompressedTextProtocol::New();
    source->compressed1 = MakeOctets({1, 2});
    source->compressed2 = MakeOctets({3});
    source->compressed3 = MakeOctets({4});
    source->rawSize2 = 9;
    auto* clone = static_cast<CompressedTextProtocol*>(source->Clone());
    ASSERT_NE(clone, source);
    for (Octets* o : {clone->compressed1, clone->compressed2, clone->compressed3})
        o->Replace(MakeOctets({0xEE}));
    EXPECT_EQ(Used(source->compressed1), (Bytes{1, 2}));
    EXPECT_EQ(Used(source->compressed2), (Bytes{3}));
    EXPECT_EQ(Used(source->compressed3), (Bytes{4}));
    EXPECT_EQ(clone->rawSize2, 9);
}

TEST_F(SessionProtocolTest, MissingAndShortStreamsRaise)
{
    EXPECT_TRUE(Raises<tressel::NullReferenceException>([] { ResponseProtocol::New()->Marshal(nullptr); }));
    EXPECT_TRUE(Raises<tressel::NullReferenceException>([] { EmptyProtocol::New()->Unmarshal(nullptr); }));
    // The reply's int32 needs four bytes after its first octets field.
    EXPECT_TRUE(Raises<MarshalException>([] { ResponseProtocol::New()->Unmarshal(MakeStream({0, 1, 2})); }));
    EXPECT_TRUE(Raises<MarshalException>([] { KeepAliveProtocol::New()->Unmarshal(MakeStream({})); }));
    EXPECT_TRUE(Raises<MarshalException>([] { ServerDataProtocol::New()->Unmarshal(MakeStream({5, 1})); }));
}
} // namespace
