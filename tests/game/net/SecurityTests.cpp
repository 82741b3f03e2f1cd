#include <cstring>

#include "QuarnEngine/Quarn/Codec/Mppc.h"
#include "game/net/Security.h"
#include "tests/game/net/NetTestSupport.h"

using namespace NetTest;
using namespace Game::QNET;

namespace
{
class SecurityTest : public Fixture
{
};

Bytes Ascii(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

tressel::Object* BoxedInt(int32_t v)
{
    return tressel::Box(tressel::ClassOf<int32_t>(), &v);
}
} // namespace

TEST_F(SecurityTest, CreateByNameAndNumber)
{
    struct Case
    {
        const char* name;
        tressel::Class* klass;
    } cases[] = {
        {kRandomTransformName, tressel::ClassOf<RandomTransform>()},
        {kPassThroughTransformName, tressel::ClassOf<PassThroughTransform>()},
        {kRc4TransformName, tressel::ClassOf<Rc4Transform>()},
        {kMD5HashName, tressel::ClassOf<MD5Hash>()},
        {kHmacMd5Name, tressel::ClassOf<HmacMd5>()},
        {kCompressRc4TransformName, tressel::ClassOf<CompressRc4Transform>()},
        {kRc4DecompressTransformName, tressel::ClassOf<Rc4DecompressTransform>()},
        {kDecompressTransformName, tressel::ClassOf<DecompressTransform>()},
    };
    for (int32_t k = 0; k < 8; ++k)
    {
        Security* byName = Security::Create(Text(cases[k].name));
        Security* byNumber = Security::Create(k);
        Security* byBoxedNumber = Security::Create(BoxedInt(k));
        EXPECT_EQ(tressel::ObjectClass(byName), cases[k].klass) << cases[k].name;
        EXPECT_EQ(tressel::ObjectClass(byNumber), cases[k].klass) << k;
        EXPECT_EQ(tressel::ObjectClass(byBoxedNumber), cases[k].klass) << k;
        EXPECT_EQ(byName->type, k);
        // Types 0 and 1 are shared; every other one is a fresh object.
        EXPECT_EQ(byName == byNumber, k <= 1) << k;
    }
    EXPECT_EQ(tressel::ObjectClass(Security::Create(Text("1"))), tressel::ClassOf<PassThroughTransform>());
    // An empty or null name is the pass-through transform (a session's reset asks for it that way).
    EXPECT_EQ(tressel::ObjectClass(Security::Create(Text(""))), tressel::ClassOf<PassThroughTransform>());
    EXPECT_EQ(tressel::ObjectClass(Security::Create(static_cast<tressel::Object*>(nullptr))),
              tressel::ClassOf<PassThroughTransform>());
}

TEST_F(SecurityTest, UnknownNameIsAnError)
{
    EXPECT_TRUE(Raises<tressel::ArgumentException>([] { Security::Create(Text("Decompres")); }));
    EXPECT_TRUE(Raises<tressel::ArgumentException>([] { Security::Create(8); }));
    EXPECT_TRUE(Raises<tressel::ArgumentException>([] { Security::Create(-1); }));
}

TEST_F(SecurityTest, PassThroughAndDefaults)
{
    Security* p = Security::Create(1);
    Octets* o = MakeOctets({1, 2, 3});
    Security::CallSetParameter(p, MakeOctets({9}));
    EXPECT_EQ(Security::CallUpdate(p, o), o);
    EXPECT_EQ(Security::CallFinal(p, o), o);
    EXPECT_EQ(Used(o), (Bytes{1, 2, 3}));
}

TEST_F(SecurityTest, RandomFillsTheWholeBuffer)
{
    Security* r = Security::Create(Text(kRandomTransformName));
    Octets* o = Octets::New(0);
    o->PushByte(0)->PushByte(0)->PushByte(0);
    ASSERT_EQ(o->get_capacity(), 16);
    // 16 zero bytes after a fill have odds of 2^-128.
    Security::CallUpdate(r, o);
    bool anyNonZero = false;
    for (int32_t k = 0; k < 16; ++k)
        anyNonZero |= o->GetByte(k) != 0;
    EXPECT_TRUE(anyNonZero);
    EXPECT_EQ(o->count, 3);
    bool tailFilled = false;
    for (int32_t k = 3; k < 16; ++k)
        tailFilled |= o->GetByte(k) != 0;
    EXPECT_TRUE(tailFilled);
}

TEST_F(SecurityTest, Rc4TransformAndClone)
{
    // RFC 6229, key 0x0102030405: keystream b2 39 63 05 ...
    Security* rc4 = Security::Create(2);
    Security::CallSetParameter(rc4, MakeOctets({1, 2, 3, 4, 5}));
    Security* clone = Security::CallClone(rc4);
    Octets* o = MakeOctets(Bytes(8, 0));
    Security::CallUpdate(rc4, o);
    EXPECT_EQ(ToHex(Used(o)), "b2396305f03dc027");
    // The state carries over between calls.
    Octets* next = MakeOctets(Bytes(8, 0));
    Security::CallUpdate(rc4, next);
    EXPECT_EQ(ToHex(Used(next)), "ccc3524a0a1118a8");
    // A clone copies the permutation with i and j back at 0.
    Octets* fromClone = MakeOctets(Bytes(8, 0));
    Security::CallUpdate(clone, fromClone);
    EXPECT_EQ(ToHex(Used(fromClone)), "b2396305f03dc027");
}

TEST_F(SecurityTest, Md5Transform)
{
    Security* md5 = Security::Create(Text(kMD5HashName));
    Octets* part = MakeOctets(Ascii("ab"));
    EXPECT_EQ(Security::CallUpdate(md5, part), part);
    Security::CallUpdate(md5, MakeOctets(Ascii("c")));
    Security* clone = Security::CallClone(md5);
    Octets* out = MakeOctets({1, 2, 3});
    Security::CallFinal(md5, out);
    EXPECT_EQ(ToHex(Used(out)), "900150983cd24fb0d6963f7d28e17f72");
    // The accumulated bytes were cleared: the next digest is of the empty message.
    Security::CallFinal(md5, out);
    EXPECT_EQ(ToHex(Used(out)), "d41d8cd98f00b204e9800998ecf8427e");
    Security::CallFinal(clone, out);
    EXPECT_EQ(ToHex(Used(out)), "900150983cd24fb0d6963f7d28e17f72");

    EXPECT_EQ(ToHex(Used(MD5Hash::Digest(MakeOctets(Ascii("message digest"))))),
              "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST_F(SecurityTest, HmacMd5Transform)
{
    // RFC 2202 cases 2, 6 (key longer than a block) and 7 (data longer than a block too).
    struct Case
    {
        Bytes key;
        std::string data;
        const char* digest;
    } cases[] = {
        {Ascii("Jefe"), "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {Bytes(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {Bytes(80, 0xaa), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    Security* hmac = Security::Create(4);
    for (const Case& c : cases)
    {
        Security::CallSetParameter(hmac, MakeOctets(c.key));
        Security::CallUpdate(hmac, MakeOctets(Ascii(c.data.substr(0, 5))));
        Security::CallUpdate(hmac, MakeOctets(Ascii(c.data.substr(5))));
        Octets* out = Octets::New();
        Security::CallFinal(hmac, out);
        EXPECT_EQ(ToHex(Used(out)), c.digest) << c.data;
    }

    // Re-keying in the middle of a message starts it again.
    Security::CallSetParameter(hmac, MakeOctets(Ascii("other")));
    Security::CallUpdate(hmac, MakeOctets(Ascii("stale")));
    Security::CallSetParameter(hmac, MakeOctets(Ascii("Jefe")));
    Security* clone = Security::CallClone(hmac);
    Security::CallUpdate(hmac, MakeOctets(Ascii("what do ya want for nothing?")));
    Octets* out = Octets::New();
    Security::CallFinal(hmac, out);
    EXPECT_EQ(ToHex(Used(out)), "750c783e6ab0b503eaa86e310a5db738");
    Security::CallUpdate(clone, MakeOctets(Ascii("what do ya want for nothing?")));
    Security::CallFinal(clone, out);
    EXPECT_EQ(ToHex(Used(out)), "750c783e6ab0b503eaa86e310a5db738");
}

TEST_F(SecurityTest, CompressRc4ThenRc4DecompressRoundTrip)
{
    Security* sender = Security::Create(5);
    Security* receiver = Security::Create(6);
    Security::CallSetParameter(sender, MakeOctets(Ascii("session key")));
    Security::CallSetParameter(receiver, MakeOctets(Ascii("session key")));

    // Nothing pending and nothing given: the octets stays empty.
    Octets* empty = Octets::New();
    Security::CallUpdate(sender, empty);
    EXPECT_EQ(empty->count, 0);

    Bytes expected, got;
    for (int round = 0; round < 6; ++round)
    {
        Bytes message;
        for (int k = 0; k < 50 + round * 3000; ++k)
            message.push_back(uint8_t("the guild gate opens at noon "[k % 29] + (k / 997) % 3));
        expected.insert(expected.end(), message.begin(), message.end());
        Octets* o = MakeOctets(message);
        Security::CallUpdate(sender, o);
        EXPECT_LT(o->count, int32_t(message.size()));
        Security::CallUpdate(receiver, o);
        got.insert(got.end(), o->Data(), o->Data() + o->count);
    }
    EXPECT_EQ(got, expected);
}

TEST_F(SecurityTest, DecompressTransformAcrossCallsAndClone)
{
    Security* d = Security::Create(Text(kDecompressTransformName));
    // "aaaaaa" compressed: the end of its block waits for the next input.
    Octets* o = MakeOctets({0x61, 0xF0, 0x67, 0xC0});
    Security::CallSetParameter(d, MakeOctets({1, 2, 3})); // ignored
    Security::CallUpdate(d, o);
    EXPECT_EQ(Used(o), Ascii("aaaaaa"));
    Security* clone = Security::CallClone(d);
    // Literal 'b' (0x62) and an end of block: 01100010 1111000000 + padding.
    Octets* next = MakeOctets({0x62, 0xF0, 0x00});
    Security::CallUpdate(d, next);
    EXPECT_EQ(Used(next), Ascii("b"));
    // The clone continues the same stream from where it was copied.
    Octets* same = MakeOctets({0x62, 0xF0, 0x00});
    Security::CallUpdate(clone, same);
    EXPECT_EQ(Used(same), Ascii("b"));
}

TEST_F(SecurityTest, CorruptCompressedInputIsAnError)
{
    Security* d = Security::Create(7);
    // A copy at offset 1 with nothing in the history: 1111 000001 0, then padding.
    Octets* o = MakeOctets({0xF0, 0x40, 0x00, 0x00});
    EXPECT_EQ(RaisedClass([&] { Security::CallUpdate(d, o); }), tressel::ClassOf<tressel::Exception>());
    // The stream cannot be followed after that.
    Octets* more = MakeOctets({0x61, 0xF0, 0x00});
    EXPECT_EQ(RaisedClass([&] { Security::CallUpdate(d, more); }), tressel::ClassOf<tressel::Exception>());
}

TEST_F(SecurityTest, CompressorFinalAndUpdate)
{
    MppcCompressor* c = MppcCompressor::New();
    Octets* o = MakeOctets(Ascii("aaaaaa"));
    c->Final(o);
    EXPECT_EQ(Used(o), (Bytes{0x61, 0xF0, 0x67, 0xC0}));
    Octets* pending = MakeOctets(Ascii("abc"));
    c->Update(pending);
    EXPECT_EQ(pending->count, 0);
    MppcCompressor* copy = c->Clone();
    Octets* a = Octets::New();
    Octets* b = Octets::New();
    c->Final(a);
    copy->Final(b);
    EXPECT_EQ(Used(a), Used(b));
    MppcDecompressor* d = MppcDecompressor::New();
    Octets* all = MakeOctets({0x61, 0xF0, 0x67, 0xC0});
    all->Insert(all->count, a);
    d->Update(all);
    EXPECT_EQ(Used(all), Ascii("aaaaaaabc"));
}
