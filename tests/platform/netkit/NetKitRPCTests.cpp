// The kit's remote procedure calls between two peers on 127.0.0.1, its compressed strings, and
// the database tables and requests, with what a reader does with cut or lying input.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/netkit/NetKitPeer.h"
#include "platform/netkit/NetKitRPC.h"
#include "platform/netkit/NetKitTable.h"

namespace
{
// Copy of what one call delivered. The parameters are only looked at inside the handler, so
// whatever the test checks later has to be stored here.
struct Heard
{
    std::string name;
    std::vector<uint8_t> data;
    size_t bits = 0;
    uint64_t timestamp = 0;
    bool hasTimestamp = false;
};

void Record(netkit::RPCParameters* parameters)
{
    Heard heard;
    heard.name = parameters->functionName;
    heard.bits = parameters->numberOfBitsOfData;
    // The size arrives in bits, so the byte count is rounded up: 10 bits give (10 + 7) / 8 = 2
    // bytes. A call without input leaves the data empty.
    if (parameters->input)
        heard.data.assign(parameters->input, parameters->input + (heard.bits + 7) / 8);
    heard.timestamp = parameters->remoteTimestamp;
    heard.hasTimestamp = parameters->hasTimestamp;
    // The pointer given to Register comes back as userData. The cast is unchecked, so whoever
    // registers Record must pass a std::vector<Heard> that outlives the calls.
    static_cast<std::vector<Heard>*>(parameters->userData)->push_back(heard);
}
}

// Both peers live in this process, and the test polls them in turn. The client sends three calls:
// one with a time stamp, one without and one under a name that the registry doesn't know.
TEST(NetKitRPC, CallsArriveWithTheirBitsAndTimeStamp)
{
    netkit::Peer server, client;
    ASSERT_EQ(server.Startup(2, 0, "127.0.0.1"), netkit::STARTUP_OK) << "cannot open a UDP port on 127.0.0.1";
    ASSERT_EQ(client.Startup(1, 0, "127.0.0.1"), netkit::STARTUP_OK);
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetListenPort(), ""), netkit::CONNECTION_ATTEMPT_STARTED);
    std::vector<Heard> heard;
    netkit::RPCRegistry registry;
    registry.Register("Move", &Record, &heard);
    // The server's port is read back from the peer instead of being a fixed number, so the test
    // doesn't depend on one particular port being free.
    const netkit::SystemAddress to = netkit::SystemAddress::Make("127.0.0.1", server.GetListenPort());
    bool connected = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Only the client is polled here, since it is the one told that its request was accepted. The
    // deadline turns a connection that never comes up into a failure instead of a hang.
    while (!connected && std::chrono::steady_clock::now() < deadline)
    {
        while (auto packet = client.Receive())
            connected = connected || packet->data[0] == netkit::ID_CONNECTION_REQUEST_ACCEPTED;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(connected);
    const uint8_t data[] = {0xAB, 0xC0};
    const uint64_t at = 0x0102030405060708ull;
    // Ten bits are the whole of 0xAB and the top two bits of 0xC0. The six bits left over are zero
    // in the source as well, so the received bytes can be compared whole.
    ASSERT_TRUE(netkit::RPCRegistry::Call(client, "Move", data, 10, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                                          to, false, &at));
    // All three calls are reliable and ordered on channel 0, which is why the checks below may
    // rely on heard[0] being the stamped call and heard[1] this one.
    ASSERT_TRUE(netkit::RPCRegistry::Call(client, "Move", data, 16, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                                          to, false, nullptr));
    // Call is static and has no registry to consult, so sending an unknown name succeeds. The name
    // is only looked up when the receiving side runs Handle.
    ASSERT_TRUE(netkit::RPCRegistry::Call(client, "Unknown", data, 8, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED,
                                          0, to, false, nullptr));
    std::vector<std::string> problems;
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each call ends up either in heard or in problems, so three results in total mean that
    // nothing is still on its way.
    while (heard.size() + problems.size() < 3 && std::chrono::steady_clock::now() < deadline)
    {
        // A call with a time stamp begins with ID_TIMESTAMP and a plain one with ID_RPC, so both
        // go to the registry. Other packets, such as connection notices, are dropped.
        while (auto packet = server.Receive())
            if (packet->data[0] == netkit::ID_RPC || packet->data[0] == netkit::ID_TIMESTAMP)
            {
                const std::string problem = registry.Handle(packet->data.data(), packet->data.size(), packet->systemAddress);
                if (!problem.empty())
                    problems.push_back(problem);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].bits, 10u);
    EXPECT_EQ(heard[0].data, (std::vector<uint8_t>{0xAB, 0xC0}));
    EXPECT_TRUE(heard[0].hasTimestamp);
    EXPECT_EQ(heard[0].timestamp, at);
    EXPECT_FALSE(heard[1].hasTimestamp);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Remote procedure call 'Unknown' is not registered");
    client.Shutdown(0);
    server.Shutdown(0);
}

// Gives damaged packets straight to Handle, with no network in between, and expects the exact text
// for each kind of damage.
TEST(NetKitRPC, MalformedCallPackets)
{
    std::vector<Heard> heard;
    netkit::RPCRegistry registry;
    registry.Register("Move", &Record, &heard);
    netkit::BitStream whole;
    const uint8_t data[] = {1, 2, 3, 4};
    netkit::RPCRegistry::WriteCall(whole, "Move", data, 32, nullptr);
    // The valid packet is kept as plain bytes, so that the cases can cut or overwrite copies of
    // it.
    const std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + whole.GetNumberOfBytesUsed());
    struct Case
    {
        // The last case drops just the final data byte. The name in front of it can still be read,
        // which is why that message can mention 'Move'.
        std::vector<uint8_t> packet;
        const char* problem;
    } cases[] = {
        {{}, "Empty remote procedure call packet"},
        {{netkit::ID_TIMESTAMP, 1, 2}, "Remote procedure call packet cut short in its time stamp"},
        {{netkit::ID_RPC, 0}, "Remote procedure call packet without a name"},
        {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "Remote procedure call 'Move' is cut short"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registry.Handle(c.packet.data(), c.packet.size(), netkit::SystemAddress()), c.problem);
    // A bit count of 2^32 - 1 claims far more than arrived.
    std::vector<uint8_t> lying = bytes;
    // The bit count sits behind two leading bytes and the four letters of "Move", in bytes 6 to 9.
    // With all four set to 0xFF the value is the same in either byte order.
    for (size_t n = 0; n < 4; ++n)
        lying[2 + 4 + n] = 0xFF;
    EXPECT_EQ(registry.Handle(lying.data(), lying.size(), netkit::SystemAddress()),
              "Remote procedure call 'Move' is cut short");
    // No refused packet may reach the handler, not even in part.
    EXPECT_TRUE(heard.empty());
    // The undamaged bytes pass through the same registry, so the refusals above came from the
    // damage, and a refusal leaves the registry usable.
    EXPECT_EQ(registry.Handle(bytes.data(), bytes.size(), netkit::SystemAddress()), "");
    EXPECT_EQ(heard.size(), 1u);
}

TEST(NetKitStringCompressor, RoundTripsAndRefusesLengthsBeyondTheData)
{
    netkit::BitStream out;
    out.WriteBit(true); // strings need no byte alignment
    netkit::StringCompressor::EncodeString("hello", 4096, out);
    // 904 characters over the limit. They are dropped without an error, and the string after this
    // one still decodes, so writer and reader stay in step.
    netkit::StringCompressor::EncodeString(std::string(5000, 'x'), 4096, out);
    // Two bytes would hold the h and 0xC3, the first half of the letter. Half a letter is not
    // valid UTF-8, so just the h is kept.
    netkit::StringCompressor::EncodeString("h\xc3\xa9llo", 2, out); // cut before the two-byte letter
    netkit::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    bool bit = false;
    // Values must be read in the order they were written. Skipping this bit would shift every
    // string after it.
    in.ReadBit(bit);
    std::string text;
    ASSERT_TRUE(netkit::StringCompressor::DecodeString(text, 4096, in));
    EXPECT_EQ(text, "hello");
    ASSERT_TRUE(netkit::StringCompressor::DecodeString(text, 4096, in));
    EXPECT_EQ(text.size(), 4096u);
    ASSERT_TRUE(netkit::StringCompressor::DecodeString(text, 4096, in));
    EXPECT_EQ(text, "h");

    netkit::BitStream lying;
    // 300 is below the limit of 4096, so the limit alone would let it pass. Only a comparison with
    // the three bytes that follow can refuse it.
    lying.WriteUInt16(300);
    lying.WriteBytes("abc", 3);
    EXPECT_FALSE(netkit::StringCompressor::DecodeString(text, 4096, lying));
    // text still held "h" from the decode before, so this shows that a failed decode empties the
    // result.
    EXPECT_EQ(text, "");
}

TEST(NetKitTable, TablesAndRequestsRoundTripAndCutInputIsRefused)
{
    netkit::Table table;
    table.columnNames = {"n", "t", "b"};
    table.columnTypes = {netkit::NUMERIC, netkit::STRING, netkit::BINARY};
    netkit::TableRow row;
    row.rowId = 9;
    // Four cells for three columns: the last one is never set and has to come back marked as
    // empty.
    row.cells.resize(4);
    row.cells[0].Set(2.5);
    row.cells[1].Set(std::string("text"));
    // The length is passed separately because the data starts with a zero byte, which would end a
    // C string at once.
    row.cells[2].SetBinary("\0\1\2", 3);
    table.rows.push_back(row);
    netkit::BitStream out;
    table.Serialize(out);
    netkit::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    netkit::Table back;
    ASSERT_TRUE(back.Deserialize(in));
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0].rowId, 9u);
    EXPECT_TRUE(back.rows[0].cells[0] == row.cells[0]);
    EXPECT_TRUE(back.rows[0].cells[2] == row.cells[2]);
    EXPECT_TRUE(back.rows[0].cells[3].isEmpty);
    // Tries the lengths 1, 4, 7 and so on, all shorter than the whole. Each must fail and leave no
    // rows behind, so a caller never sees half a table.
    for (size_t cut = 1; cut < out.GetNumberOfBytesUsed(); cut += 3)
    {
        netkit::BitStream part(out.GetData(), cut);
        netkit::Table partial;
        EXPECT_FALSE(partial.Deserialize(part)) << cut;
        EXPECT_TRUE(partial.rows.empty());
    }

    netkit::DatabaseRequest update;
    update.id = netkit::ID_DATABASE_UPDATE_ROW;
    update.version[0] = 2;
    update.tableName = "Duel";
    update.hasRowId = true;
    update.rowId = 4;
    update.updateMode = 1;
    update.cells.push_back({"Port", row.cells[0]});
    netkit::BitStream request;
    update.Write(request);
    netkit::BitStream requestIn(request.GetData(), request.GetNumberOfBytesUsed());
    netkit::DatabaseRequest read;
    ASSERT_TRUE(read.Read(requestIn));
    EXPECT_EQ(read.tableName, "Duel");
    EXPECT_EQ(read.rowId, 4u);
    ASSERT_EQ(read.cells.size(), 1u);
    EXPECT_EQ(read.cells[0].columnName, "Port");
    netkit::BitStream cutRequest(request.GetData(), request.GetNumberOfBytesUsed() - 2);
    // The object still holds the values of the successful read, so the return value is what tells
    // the caller that this read failed.
    EXPECT_FALSE(read.Read(cutRequest));
}
