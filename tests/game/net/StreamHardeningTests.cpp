// Reads after a failed read, negative and over-long lengths and cut compact forms,
// in the managed stream and in the native one: every one raises and none reads or
// moves outside the data.
#include <gtest/gtest.h>

#include <functional>

#include "QuarnEngine/Quarn/Net/OctetsStream.h"
#include "tests/game/net/NetTestSupport.h"

namespace
{
using Game::QNET::Common::MarshalException;
using Game::QNET::Common::OctetsStream;
using NetTest::Bytes;

using ManagedHardening = NetTest::Fixture;

// One malformed input: the bytes of the stream, the read that must fail on them and the kind of
// failure expected.
struct Case
{
    const char* name;
    Bytes bytes;
    std::function<void(OctetsStream*)> read;
    // A short read; otherwise another managed failure (a negative length fails in the
    // allocation or the copy, so the decoder never waits for it).
    bool shortRead = true;
};

TEST_F(ManagedHardening, FailedReadsRaiseAndLaterReadsStayInside)
{
    Game::QNET::Common::Octets* target = Game::QNET::Common::Octets::New();
    // In the negative cases E0 introduces a four-byte length: FF FF FF FF is -1, FF FF FF FE is -2
    // and 80 00 00 00 is the lowest int32. The cut cases end before the form is complete, and the
    // two position cases start a read outside the three bytes of data.
    Case cases[] = {
        {"negative octets length", {0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 1}, [](OctetsStream* s) { s->ReadOctets(); }},
        {"negative bytes length", {0xE0, 0xFF, 0xFF, 0xFF, 0xFE, 1}, [](OctetsStream* s) { s->ReadBytes(); }, false},
        {"negative into length", {0xE0, 0x80, 0, 0, 0, 1}, [&](OctetsStream* s) { s->ReadOctetsInto(target); }, false},
        {"over-long length", {0x85, 0x00, 1, 2}, [](OctetsStream* s) { s->ReadOctets(); }},
        {"cut compact length", {0xE0, 0x00}, [](OctetsStream* s) { s->ReadCompactUInt(); }},
        {"cut signed compact", {0xF0}, [](OctetsStream* s) { s->ReadCompactSInt(); }},
        {"negative raw count", {1, 2, 3}, [&](OctetsStream* s) { s->ReadRaw(target, -2); }},
        {"short int64", {1, 2, 3}, [](OctetsStream* s) { s->ReadInt64(); }},
        {"position past the end", {1, 2, 3}, [](OctetsStream* s) { s->set_position(1000); s->ReadCompactUInt(); }},
        {"negative position", {1, 2, 3}, [](OctetsStream* s) { s->set_position(-5); s->ReadByte(); }},
    };
    for (Case& c : cases)
    {
        OctetsStream* s = NetTest::MakeStream(c.bytes);
        tressel::Class* raised = NetTest::RaisedClass([&] { c.read(s); });
        // Null means that the read raised nothing. The check has to stop the test, since the class
        // is examined on the next line.
        ASSERT_NE(raised, nullptr) << c.name;
        // Compared in both directions: a case marked false fails if it raises MarshalException,
        // because a decoder that treats that as a short read would wait for bytes that cannot
        // help.
        EXPECT_EQ(tressel::IsSubclassOf(raised, tressel::ClassOf<MarshalException>()), c.shortRead) << c.name;
        // Whatever the failure left, the next reads raise too or read inside the data.
        for (int k = 0; k < 8; ++k)
        {
            bool raised = NetTest::Raises<MarshalException>([&] { s->ReadCompactUInt(); });
            // Either outcome is accepted, but a read that succeeds must leave the position within
            // 0 to count. After set_position(1000) on three bytes, for example, a read has to
            // raise or bring the position back inside.
            EXPECT_TRUE(raised || (s->pos >= 0 && s->pos <= s->count)) << c.name;
            raised = NetTest::Raises<MarshalException>([&] { s->ReadOctets(); });
            EXPECT_TRUE(raised || (s->pos >= 0 && s->pos <= s->count)) << c.name;
            // The result is ignored; this read is here to move the stream on between the rounds.
            NetTest::Raises<MarshalException>([&] { s->ReadInt32(); });
        }
    }
}

TEST_F(ManagedHardening, NegativeStringLengthRaisesWithoutReading)
{
    OctetsStream* s = NetTest::MakeStream({0xE0, 0xFF, 0xFF, 0xFF, 0xF0});
    // Any managed exception will do here, since the test does not fix which step rejects the
    // length of -16.
    EXPECT_NE(NetTest::RaisedClass([&] { s->ReadString(); }), nullptr);
    // The stream has five bytes in all. This raises because the bytes of the length stay consumed;
    // a stream set back to 0 would still have four to give.
    EXPECT_TRUE(NetTest::Raises<MarshalException>([&] { s->ReadInt32(); }));
}

TEST(NativeHardening, FailedReadsThrowAndLaterReadsStayInside)
{
    // The native counterpart, without the shortRead flag because one exception type covers all the
    // cases. The huge raw read asks for 0xFFFFFFFF bytes into a buffer of four, so the size must
    // be checked against the data before anything is copied.
    struct NativeCase
    {
        const char* name;
        Bytes bytes;
        std::function<void(QNET::Marshal::OctetsStream&)> read;
    } cases[] = {
        {"negative length", {0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 1},
         [](QNET::Marshal::OctetsStream& s) { QNET::Octets o; s.ReadOctets(o); }},
        {"over-long length", {0x85, 0x00, 1, 2}, [](QNET::Marshal::OctetsStream& s) { QNET::Octets o; s.ReadOctets(o); }},
        {"cut compact", {0xE0, 0x00}, [](QNET::Marshal::OctetsStream& s) { s.ReadCompactUInt(); }},
        {"cut signed compact", {0xF0}, [](QNET::Marshal::OctetsStream& s) { s.ReadCompactSInt(); }},
        {"short read", {1, 2, 3}, [](QNET::Marshal::OctetsStream& s) { s.ReadUInt32(); }},
        {"huge raw read", {1, 2, 3}, [](QNET::Marshal::OctetsStream& s) { uint8_t b[4]; s.ReadBytes(b, 0xFFFFFFFFu); }},
    };
    for (NativeCase& c : cases)
    {
        QNET::Octets source(c.bytes.data(), c.bytes.size());
        QNET::Marshal::OctetsStream s(source);
        // An expectation, not an assertion: the reads below also run for a case that did not
        // throw.
        EXPECT_THROW(c.read(s), QNET::Marshal::Exception) << c.name;
        for (int k = 0; k < 8; ++k)
        {
            // Later reads may succeed or throw, so both are let through; what counts is the
            // position checked at the end of the round.
            try
            {
                s.ReadCompactUInt();
            }
            catch (const QNET::Marshal::Exception&)
            {
            }
            try
            {
                QNET::Octets o;
                s.ReadOctets(o);
            }
            catch (const QNET::Marshal::Exception&)
            {
            }
            EXPECT_LE(s.GetPosition(), uint32_t(c.bytes.size())) << c.name;
        }
    }
}
} // namespace
