#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "game/net/Protocol.h"
#include "tests/TestTempDir.h"
#include "tests/game/net/NetTestSupport.h"

using namespace NetTest;
using namespace Game::QNET;
using Common::MarshalException;

namespace
{
class ProtocolTest : public Fixture
{
};

NetProtocol* Net(int32_t type, const Bytes& payload)
{
    return NetProtocol::New(type, MakeStream(payload));
}

Bytes Envelope(Protocol* p)
{
    return Used(Protocol::Encode(p));
}

NetProtocol* AsNet(Protocol* p)
{
    return static_cast<NetProtocol*>(tressel::CastClassExact(p, tressel::ClassOf<NetProtocol>()));
}

std::string RunPython(const std::string& mode, const std::string& input)
{
    std::string path = (TestProcessTempDir() / "qnet_envelope_XXXXXX").string();
    int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd < 0)
        return "";
    ::close(fd);
    std::ofstream(path) << input;
    std::string command = "python3 " + std::string(MOVRA_SOURCE_DIR) + "/tests/game/net/envelope_reference.py " +
                          mode + " " + path;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    std::remove(path.c_str());
    return output;
}

Bytes Payload(size_t n, uint8_t seed)
{
    Bytes out(n);
    for (size_t k = 0; k < n; ++k)
        out[k] = uint8_t(seed + k * 37);
    return out;
}
} // namespace

TEST_F(ProtocolTest, EnvelopeTable)
{
    struct Case
    {
        int32_t type;
        Bytes payload;
        std::string envelope;
    } cases[] = {
        {5, {1, 2, 3}, "0503010203"},
        {0, {}, "0000"},
        {63, {9}, "3f0109"},
        {100, {}, "806400"},
        {7101, {}, "9bbd00"},
        {0x4000, {}, "c000400000"},
        {90, Payload(200, 0), "805a80c8" + ToHex(Payload(200, 0))},
        {34, Payload(0x2000, 3), "22c0002000" + ToHex(Payload(0x2000, 3))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(Envelope(Net(c.type, c.payload))), c.envelope) << c.type;
}

TEST_F(ProtocolTest, PayloadIsAllUsedBytesWhateverThePosition)
{
    NetProtocol* p = Net(5, {1, 2, 3});
    p->payload->ReadByte();
    EXPECT_EQ(ToHex(Envelope(p)), "0503010203");
}

TEST_F(ProtocolTest, DecodeSplitAtEveryByteBoundary)
{
    Bytes wire;
    Bytes first = Envelope(Net(100, Payload(200, 1)));
    Bytes second = Envelope(Net(7, {}));
    Bytes third = Envelope(Net(56, Payload(70, 2)));
    for (const Bytes* b : {&first, &second, &third})
        wire.insert(wire.end(), b->begin(), b->end());

    for (size_t split = 0; split <= wire.size(); ++split)
    {
        ProtocolStream* in = ProtocolStream::New(nullptr);
        // Plain copies: native containers are not scanned by the collector.
        std::vector<std::pair<int32_t, Bytes>> got;
        auto feed = [&](size_t from, size_t to)
        {
            in->PushRaw(wire.data() + from, int32_t(to - from));
            while (Protocol* p = Protocol::Decode(in))
                got.emplace_back(p->type, Used(AsNet(p)->payload));
        };
        feed(0, split);
        feed(split, wire.size());
        ASSERT_EQ(got.size(), 3u) << split;
        EXPECT_EQ(got[0], std::make_pair(100, Payload(200, 1)));
        EXPECT_EQ(got[1], std::make_pair(7, Bytes{}));
        EXPECT_EQ(got[2], std::make_pair(56, Payload(70, 2)));
        EXPECT_TRUE(in->Eos());
    }
}

TEST_F(ProtocolTest, OneByteAtATimeKeepsThePosition)
{
    Bytes wire = Envelope(Net(100, Payload(200, 5)));
    ProtocolStream* in = ProtocolStream::New(nullptr);
    for (size_t k = 0; k + 1 < wire.size(); ++k)
    {
        in->PushRaw(&wire[k], 1);
        ASSERT_EQ(Protocol::Decode(in), nullptr) << k;
        ASSERT_EQ(in->pos, 0);
    }
    in->PushRaw(&wire.back(), 1);
    Protocol* p = Protocol::Decode(in);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Used(AsNet(p)->payload), Payload(200, 5));
    EXPECT_TRUE(in->checkPolicy);
}

TEST_F(ProtocolTest, TwoWholeAndOnePartial)
{
    Bytes wire = Envelope(Net(1, {1}));
    Bytes b = Envelope(Net(2, {2, 2}));
    Bytes c = Envelope(Net(3, {3, 3, 3}));
    wire.insert(wire.end(), b.begin(), b.end());
    wire.insert(wire.end(), c.begin(), c.end() - 1);
    ProtocolStream* in = ProtocolStream::New(nullptr);
    in->PushRaw(wire.data(), int32_t(wire.size()));
    EXPECT_EQ(Protocol::Decode(in)->type, 1);
    EXPECT_EQ(Protocol::Decode(in)->type, 2);
    EXPECT_EQ(Protocol::Decode(in), nullptr);
    EXPECT_EQ(in->Remain(), int32_t(c.size() - 1));
    EXPECT_FALSE(in->checkPolicy);
    EXPECT_EQ(in->checkSize, 3);
}

TEST_F(ProtocolTest, CommitCompactsLongInput)
{
    ProtocolStream* in = ProtocolStream::New(nullptr);
    Bytes one = Envelope(Net(9, Payload(1000, 7)));
    for (int k = 0; k < 20; ++k)
        in->PushRaw(one.data(), int32_t(one.size()));
    for (int k = 0; k < 20; ++k)
        ASSERT_NE(Protocol::Decode(in), nullptr) << k;
    EXPECT_LT(in->count, 16384 + int32_t(one.size()));
    EXPECT_TRUE(in->Eos());
}

TEST_F(ProtocolTest, MalformedCompleteProtocolRaises)
{
    // Type 7101 whose payload holds only part of its first field.
    ProtocolStream* in = ProtocolStream::New(nullptr);
    in->PushRaw(FromHex("9bbd020501").data(), 5);
    EXPECT_TRUE(Raises<ProtocolException>([&] { Protocol::Decode(in); }));
    EXPECT_TRUE(ConsoleHas("type 7101 with a payload of 2 bytes at position 0 does not unmarshal"));

    // Any other type with any payload is a NetProtocol.
    ProtocolStream* other = ProtocolStream::New(nullptr);
    other->PushRaw(FromHex("9bbc020501").data(), 5);
    EXPECT_EQ(Protocol::Decode(other)->type, 7100);
}

TEST_F(ProtocolTest, DeclaredLengthAboveTheLargestProtocolIsRefused)
{
    struct Case
    {
        const char* header;
        bool refused;
    } cases[] = {
        {"05c0010000", false},         // 65536: the largest maxSize, waits for its bytes
        {"05c0010001", true},          // 65537
        {"05e0ffffffff", true},        // 2^32 - 1
        {"05e080000000", true},        // negative as a signed length
    };
    for (const Case& c : cases)
    {
        ProtocolStream* in = ProtocolStream::New(nullptr);
        Bytes header = FromHex(c.header);
        in->PushRaw(header.data(), int32_t(header.size()));
        if (c.refused)
        {
            EXPECT_TRUE(Raises<ProtocolException>([&] { Protocol::Decode(in); })) << c.header;
            EXPECT_TRUE(ConsoleHas("the stream is corrupt")) << c.header;
            // Nothing was reserved for the declared length.
            EXPECT_LT(in->get_capacity(), 1024);
        }
        else
        {
            EXPECT_EQ(Protocol::Decode(in), nullptr) << c.header;
            EXPECT_EQ(in->checkSize, 65536);
        }
    }
}

TEST_F(ProtocolTest, CreateAndDecodeOctets)
{
    EXPECT_EQ(tressel::ObjectClass(Protocol::Create(7101)), tressel::ClassOf<CompressedTextProtocol>());
    Protocol* p = Protocol::Create(34);
    EXPECT_EQ(tressel::ObjectClass(p), tressel::ClassOf<NetProtocol>());
    EXPECT_EQ(AsNet(p)->payload, nullptr);
    EXPECT_EQ(p->maxSize, 65536);
    EXPECT_EQ(p->priority, 1);

    Bytes inner = Envelope(Net(77, {4, 5}));
    Protocol* nested = Protocol::DecodeOctets(MakeOctets(inner));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->type, 77);
    EXPECT_EQ(Used(AsNet(nested)->payload), (Bytes{4, 5}));
    EXPECT_EQ(Protocol::DecodeOctets(MakeOctets({77, 5, 4})), nullptr);
    EXPECT_TRUE(ConsoleHas("type 77 does not decode"));

    EXPECT_EQ(RaisedClass([&] { Protocol::CallClone(Net(1, {})); }), tressel::ClassOf<tressel::Exception>());
}

TEST_F(ProtocolTest, ClientProtocolLayouts)
{
    KeepAliveProtocol* k = KeepAliveProtocol::New();
    EXPECT_EQ(ToHex(Envelope(k)), "805a0100");

    KeyExchangeProtocol* x = KeyExchangeProtocol::New();
    x->nonce = MakeOctets({1, 2});
    EXPECT_EQ(ToHex(Envelope(x)), "0203020102");

    ClientDataProtocol* d = ClientDataProtocol::New();
    d->message = MakeOctets({0xAA});
    EXPECT_EQ(ToHex(Envelope(d)), "220201aa");

    ResponseProtocol* r = ResponseProtocol::New();
    r->identity = MakeOctets({'u'});
    r->challengeFlag = -1;
    r->token = MakeOctets({'t', 't'});
    EXPECT_EQ(ToHex(Envelope(r)), "03" "0f" "0175" "00000000" "ff" "027474" "00" "00" "00" "00" "00");

    ServerDataProtocol* s = ServerDataProtocol::New();
    s->inner = MakeOctets(Envelope(Net(3, {7})));
    s->value = 0x01020304;
    Bytes wire = Envelope(s);
    ProtocolStream* in = ProtocolStream::New(nullptr);
    in->PushRaw(wire.data(), int32_t(wire.size()));
    Protocol* raw = Protocol::Decode(in);
    ASSERT_NE(raw, nullptr);
    ServerDataProtocol* back = ServerDataProtocol::New();
    back->Unmarshal(AsNet(raw)->payload);
    EXPECT_EQ(back->value, 0x01020304);
    EXPECT_EQ(Protocol::DecodeOctets(back->inner)->type, 3);

    ChallengeProtocol* c = ChallengeProtocol::New();
    c->Unmarshal(MakeStream(FromHex("0101" "00000007" "02abcd" "00" "fe" "00000001")));
    EXPECT_EQ(c->serverValue, 7);
    EXPECT_EQ(Used(c->serverInfo), (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(c->challengeFlag, -2);
    ChallengeProtocol* copy = static_cast<ChallengeProtocol*>(Protocol::CallClone(c));
    EXPECT_NE(copy->serverInfo, c->serverInfo);
    EXPECT_EQ(Used(copy->serverInfo), Used(c->serverInfo));
    EXPECT_EQ(copy->type, 1);
    EXPECT_EQ(copy->maxSize, 64);
    EXPECT_EQ(copy->priority, 101);

    CompressedTextProtocol* t = CompressedTextProtocol::New();
    t->compressed2 = MakeOctets({1});
    t->rawSize3 = 9;
    Bytes textWire = Envelope(t);
    ProtocolStream* textIn = ProtocolStream::New(nullptr);
    textIn->PushRaw(textWire.data(), int32_t(textWire.size()));
    CompressedTextProtocol* textBack = static_cast<CompressedTextProtocol*>(Protocol::Decode(textIn));
    EXPECT_EQ(Used(textBack->compressed2), Bytes{1});
    EXPECT_EQ(textBack->rawSize3, 9);
}

// The Python reference coder, written apart from the C++, against the C++ on the same bytes.
TEST_F(ProtocolTest, MatchesThePythonReference)
{
    std::vector<std::pair<int32_t, Bytes>> protocols = {
        {5, {1, 2, 3}}, {0, {}}, {63, {}}, {64, {1}}, {100, Payload(63, 1)}, {0x3FFF, Payload(64, 2)},
        {0x4000, Payload(0x1FFF, 3)}, {0x1FFFFFFF, Payload(0x2000, 4)}, {0x20000000, {}}, {7100, Payload(300, 5)},
        {90, {0}}, {34, Payload(65535, 6)},
    };
    std::ostringstream encodeInput;
    Bytes stream;
    for (const auto& [type, payload] : protocols)
    {
        encodeInput << type << ' ' << (payload.empty() ? "-" : ToHex(payload)) << '\n';
        Bytes envelope = Envelope(Net(type, payload));
        stream.insert(stream.end(), envelope.begin(), envelope.end());
    }
    // Encoding: line by line, the same envelopes.
    std::istringstream encoded(RunPython("encode", encodeInput.str()));
    std::string line;
    size_t k = 0;
    for (const auto& [type, payload] : protocols)
    {
        ASSERT_TRUE(std::getline(encoded, line)) << k;
        EXPECT_EQ(line, ToHex(Envelope(Net(type, payload)))) << "protocol " << k;
        ++k;
    }

    // Decoding: the reference cuts the C++ stream (with a partial protocol behind it) into the same protocols.
    Bytes tail = Envelope(Net(9, Payload(40, 9)));
    stream.insert(stream.end(), tail.begin(), tail.end() - 10);
    std::istringstream decoded(RunPython("decode", ToHex(stream) + "\n"));
    for (const auto& [type, payload] : protocols)
    {
        ASSERT_TRUE(std::getline(decoded, line));
        EXPECT_EQ(line, std::to_string(type) + " " + (payload.empty() ? "-" : ToHex(payload)));
    }
    ASSERT_TRUE(std::getline(decoded, line));
    EXPECT_EQ(line, "rest " + std::to_string(tail.size() - 10));

    // And the C++ decoder cuts the same stream the same way.
    ProtocolStream* in = ProtocolStream::New(nullptr);
    in->PushRaw(stream.data(), int32_t(stream.size()));
    for (const auto& [type, payload] : protocols)
    {
        Protocol* p = Protocol::Decode(in);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, type);
        EXPECT_EQ(Used(AsNet(p)->payload), payload);
    }
    EXPECT_EQ(Protocol::Decode(in), nullptr);
    EXPECT_EQ(in->Remain(), int32_t(tail.size() - 10));
}

TEST_F(ProtocolTest, CompactFormsMatchThePythonReference)
{
    std::vector<int64_t> values = {0, 1, 63, 64, 100, 0x1FFF, 0x2000, 0x3FFF, 0x4000, 0x0FFFFFFF, 0x10000000,
                                   0x1FFFFFFF, 0x20000000, INT32_MAX, -1, -63, -64, -0x1FFF, -0x2000,
                                   -0x0FFFFFFF, -0x10000000, INT32_MIN};
    std::ostringstream input;
    std::vector<std::string> expected;
    for (int64_t v : values)
    {
        if (v >= 0)
        {
            input << "u " << v << '\n';
            expected.push_back(ToHex(Used(Common::OctetsStream::New()->WriteCompactUInt(uint32_t(v)))));
        }
        input << "s " << v << '\n';
        expected.push_back(ToHex(Used(Common::OctetsStream::New()->WriteCompactSInt(int32_t(v)))));
    }
    std::istringstream out(RunPython("compact", input.str()));
    std::string line;
    for (const std::string& e : expected)
    {
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ(line, e);
    }
}
