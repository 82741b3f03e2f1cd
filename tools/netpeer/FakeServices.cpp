#include "tools/netpeer/FakeServices.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitNatPunchthrough.h"
#include "platform/netkit/NetKitPeer.h"
#include "platform/netkit/NetKitTable.h"

namespace netpeer
{
namespace
{
volatile std::sig_atomic_t g_Stop = 0;

void StopOnSignal(int)
{
    g_Stop = 1;
}

void Say(const std::string& line)
{
    std::printf("net: %s\n", line.c_str());
    std::fflush(stdout);
}

// Serves on the port and hands every packet to the handler until time is up.
template <class Handler>
int Serve(uint16_t port, int seconds, const char* role, Handler handle)
{
    std::signal(SIGTERM, StopOnSignal);
    std::signal(SIGINT, StopOnSignal);
    netkit::Peer peer;
    if (peer.Startup(64, port) != netkit::STARTUP_OK)
    {
        std::fprintf(stderr, "movra-netpeer: the %s cannot serve on port %u\n", role, static_cast<unsigned>(port));
        return 1;
    }
    Say(std::string(role) + " serving on port " + std::to_string(port));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_Stop && std::chrono::steady_clock::now() < deadline)
    {
        while (std::unique_ptr<netkit::Packet> packet = peer.Receive())
            handle(peer, *packet);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer.Shutdown(200);
    return 0;
}

bool SendTo(netkit::Peer& peer, const netkit::BitStream& out, const netkit::SystemAddress& to)
{
    return peer.Send(out, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, to, false);
}

// A relay message's head: identifier, the other side's inverted IPv4 and its port.
void WriteRelayHead(netkit::BitStream& out, uint8_t id, const netkit::SystemAddress& address)
{
    out.WriteUInt8(id);
    const uint32_t inverted = ~address.binaryAddress;
    out.WriteBytes(&inverted, 4);
    out.WriteUInt16(address.port);
}

bool ReadRelayAddress(netkit::BitStream& in, netkit::SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    if (!in.ReadBytes(&inverted, 4) || !in.ReadUInt16(port))
        return false;
    address.binaryAddress = ~inverted;
    address.port = port;
    return true;
}

struct HostRow
{
    uint32_t id = 0;
    netkit::SystemAddress owner;
    std::vector<netkit::RowUpdateCell> cells;
};
}

int RunMasterServer(uint16_t port, int seconds)
{
    std::map<std::string, std::vector<HostRow>> tables;
    uint32_t nextRow = 1;
    return Serve(port, seconds, "master server", [&](netkit::Peer& peer, netkit::Packet& packet) {
        const uint8_t id = packet.data.empty() ? 0 : packet.data[0];
        if (id == netkit::ID_DISCONNECTION_NOTIFICATION || id == netkit::ID_CONNECTION_LOST)
        {
            // A host that leaves takes its rows along.
            for (auto& table : tables)
                for (auto it = table.second.begin(); it != table.second.end();)
                    it = it->owner == packet.systemAddress ? table.second.erase(it) : it + 1;
            return;
        }
        if (id < netkit::ID_DATABASE_QUERY_REQUEST || id > netkit::ID_DATABASE_REMOVE_ROW)
            return;
        netkit::BitStream in(packet.data.data(), packet.data.size());
        netkit::DatabaseRequest request;
        if (!request.Read(in))
        {
            Say("master server: malformed request from " + packet.systemAddress.ToString());
            return;
        }
        std::vector<HostRow>& rows = tables[request.tableName];
        netkit::BitStream out;
        if (id == netkit::ID_DATABASE_UPDATE_ROW)
        {
            HostRow* row = nullptr;
            for (HostRow& existing : rows)
                if (request.hasRowId && existing.id == request.rowId && existing.owner == packet.systemAddress)
                    row = &existing;
            if (row == nullptr)
            {
                rows.push_back(HostRow{nextRow++, packet.systemAddress, {}});
                row = &rows.back();
                out.WriteUInt8(200);
                out.WriteUInt32(row->id);
                SendTo(peer, out, packet.systemAddress);
            }
            row->cells = request.cells;
            std::string name = request.cells.size() > 1 ? request.cells[1].cell.c : std::string();
            Say("master registered \"" + name + "\" as row " + std::to_string(row->id) + " of " + request.tableName);
        }
        else if (id == netkit::ID_DATABASE_REMOVE_ROW)
        {
            for (auto it = rows.begin(); it != rows.end(); ++it)
                if (it->id == request.rowId && it->owner == packet.systemAddress)
                {
                    rows.erase(it);
                    Say("master removed row " + std::to_string(request.rowId));
                    break;
                }
        }
        else
        {
            netkit::Table table;
            for (const netkit::RowUpdateCell& cell : rows.empty() ? std::vector<netkit::RowUpdateCell>() : rows[0].cells)
            {
                table.columnNames.push_back(cell.columnName);
                table.columnTypes.push_back(cell.cell.type);
            }
            table.columnNames.push_back("GUID");
            table.columnTypes.push_back(netkit::STRING);
            for (const HostRow& row : rows)
            {
                netkit::TableRow reply;
                reply.rowId = row.id;
                for (const netkit::RowUpdateCell& cell : row.cells)
                    reply.cells.push_back(cell.cell);
                reply.cells.resize(8);
                netkit::TableCell host;
                host.Set(row.owner.ToString());
                reply.cells.push_back(host);
                table.rows.push_back(std::move(reply));
            }
            out.WriteUInt8(netkit::ID_DATABASE_QUERY_REPLY);
            table.Serialize(out);
            SendTo(peer, out, packet.systemAddress);
            Say("master listed " + std::to_string(rows.size()) + " host(s) of " + request.tableName);
        }
    });
}

int RunConnectionTester(uint16_t port, int seconds, int natType)
{
    return Serve(port, seconds, "connection tester", [&](netkit::Peer& peer, netkit::Packet& packet) {
        const uint8_t id = packet.data.empty() ? 0 : packet.data[0];
        netkit::BitStream out;
        if (id == 107) // NAT type detection: the type this tester plays
        {
            out.WriteUInt8(108);
            out.WriteUInt8(static_cast<uint8_t>(natType < 0 ? 0 : natType));
            peer.Send(out, netkit::HIGH_PRIORITY, netkit::RELIABLE, 0, packet.systemAddress, false);
            Say("tester answered NAT type " + std::to_string(natType < 0 ? 0 : natType));
        }
        else if (id == 253) // reachability: no NAT on one host, so the answer is the tester's own
        {
            out.WriteUInt8(254);
            peer.Send(out, netkit::HIGH_PRIORITY, netkit::RELIABLE, 0, packet.systemAddress, false);
            Say("tester answered a reachability test");
        }
    });
}

int RunFacilitator(uint16_t port, int seconds)
{
    std::map<uint64_t, netkit::SystemAddress> connected;
    return Serve(port, seconds, "facilitator", [&](netkit::Peer& peer, netkit::Packet& packet) {
        const uint8_t id = packet.data.empty() ? 0 : packet.data[0];
        if (id == netkit::ID_NEW_INCOMING_CONNECTION)
        {
            connected[packet.guid.g] = packet.systemAddress;
            Say("facilitator knows " + packet.guid.ToString() + " at " + packet.systemAddress.ToString());
            return;
        }
        if (id == netkit::ID_DISCONNECTION_NOTIFICATION || id == netkit::ID_CONNECTION_LOST)
        {
            for (auto it = connected.begin(); it != connected.end();)
                it = it->second == packet.systemAddress ? connected.erase(it) : std::next(it);
            return;
        }
        if (id != netkit::ID_NAT_PUNCHTHROUGH_REQUEST)
            return;
        netkit::BitStream in(packet.data.data(), packet.data.size());
        uint64_t target = 0;
        if (!in.IgnoreBits(8) || !in.ReadUInt64(target))
        {
            Say("facilitator: malformed request from " + packet.systemAddress.ToString());
            return;
        }
        netkit::BitStream out;
        auto found = connected.find(target);
        if (found == connected.end() || found->second == packet.systemAddress)
        {
            out.WriteUInt8(netkit::ID_NAT_TARGET_NOT_CONNECTED);
            out.WriteUInt64(target);
            SendTo(peer, out, packet.systemAddress);
            Say("facilitator: target " + std::to_string(target) + " is not connected");
            return;
        }
        // Each side learns where the other is; the asker is the one that connects.
        auto meet = [&](const netkit::SystemAddress& to, uint64_t other, const netkit::SystemAddress& at, bool asker) {
            netkit::BitStream message;
            message.WriteUInt8(netkit::ID_NAT_CONNECT_AT);
            message.WriteUInt64(other);
            message.WriteUInt32(at.binaryAddress);
            message.WriteUInt16(at.port);
            message.WriteBit(asker);
            return SendTo(peer, message, to);
        };
        const netkit::SystemAddress targetAddress = found->second;
        if (!meet(targetAddress, packet.guid.g, packet.systemAddress, false))
        {
            out.WriteUInt8(netkit::ID_NAT_CONNECTION_TO_TARGET_LOST);
            out.WriteUInt64(target);
            SendTo(peer, out, packet.systemAddress);
            Say("facilitator: lost the connection to target " + std::to_string(target));
            return;
        }
        meet(packet.systemAddress, target, targetAddress, true);
        Say("facilitator introduced " + packet.systemAddress.ToString() + " to " + targetAddress.ToString());
    });
}

int RunProxy(uint16_t port, int seconds)
{
    const uint32_t kProxyVersion = 1;
    std::map<netkit::SystemAddress, uint16_t> servers;               // server -> its relay port
    std::map<netkit::SystemAddress, netkit::SystemAddress> clients;  // relayed client -> its server
    uint16_t nextRelayPort = static_cast<uint16_t>(port + 1);
    return Serve(port, seconds, "proxy", [&](netkit::Peer& peer, netkit::Packet& packet) {
        const uint8_t id = packet.data.empty() ? 0 : packet.data[0];
        const netkit::SystemAddress from = packet.systemAddress;
        netkit::BitStream in(packet.data.data(), packet.data.size());
        in.IgnoreBits(8);
        netkit::BitStream out;
        // Hands a client's message (from byte `skip` on) to its server, wrapped as 0x87.
        auto toServer = [&](const netkit::SystemAddress& server, size_t skip) {
            netkit::BitStream wrapped;
            WriteRelayHead(wrapped, 0x87, from);
            if (packet.data.size() > skip)
                wrapped.WriteBytes(packet.data.data() + skip, packet.data.size() - skip);
            return SendTo(peer, wrapped, server);
        };
        if (id == netkit::ID_DISCONNECTION_NOTIFICATION || id == netkit::ID_CONNECTION_LOST)
        {
            auto client = clients.find(from);
            if (client != clients.end())
            {
                netkit::BitStream wrapped;
                WriteRelayHead(wrapped, 0x87, from);
                wrapped.WriteUInt8(netkit::ID_DISCONNECTION_NOTIFICATION);
                SendTo(peer, wrapped, client->second);
                clients.erase(client);
                Say("proxy: relayed client " + from.ToString() + " left");
            }
            if (servers.erase(from) != 0)
            {
                for (auto it = clients.begin(); it != clients.end();)
                    if (it->second == from)
                    {
                        peer.CloseConnection(it->first, true);
                        it = clients.erase(it);
                    }
                    else
                        ++it;
                Say("proxy: server " + from.ToString() + " left");
            }
            return;
        }
        if (id == 0x88)
        {
            int32_t version = 0;
            out.WriteUInt8(0x88);
            out.WriteUInt32(kProxyVersion);
            if (!in.ReadInt32(version) || version != 1 || nextRelayPort == 0)
            {
                out.WriteUInt16(0);
                SendTo(peer, out, from);
                Say("proxy refused a relay port to " + from.ToString());
                return;
            }
            auto known = servers.find(from);
            const uint16_t relay = known != servers.end() ? known->second : nextRelayPort++;
            servers[from] = relay;
            out.WriteUInt16(relay);
            SendTo(peer, out, from);
            Say("proxy granted relay port " + std::to_string(relay) + " to " + from.ToString());
            return;
        }
        if (id == 0x84)
        {
            netkit::SystemAddress server;
            bool hasPassword = false;
            bool useNat = false;
            uint64_t length = 0;
            int32_t version = 0;
            bool ok = ReadRelayAddress(in, server) && in.ReadBit(hasPassword);
            if (ok && hasPassword)
                ok = in.ReadUInt64(length) && length <= in.GetNumberOfUnreadBits() / 8 && in.IgnoreBytes(length);
            ok = ok && in.ReadBit(useNat) && in.ReadInt32(version);
            if (!ok || servers.count(server) == 0)
            {
                Say(std::string("proxy: ") + (ok ? "no relayed server at " + server.ToString() : "malformed client init") +
                    " from " + from.ToString());
                peer.CloseConnection(from, true);
                return;
            }
            clients[from] = server;
            netkit::BitStream wrapped;
            WriteRelayHead(wrapped, 0x87, from);
            wrapped.WriteUInt8(0x83);
            wrapped.WriteUInt32(kProxyVersion);
            wrapped.WriteInt32(version);
            SendTo(peer, wrapped, server);
            Say("proxy relays " + from.ToString() + " to " + server.ToString());
            return;
        }
        if (id == 0x86 && servers.count(from) != 0)
        {
            netkit::SystemAddress client;
            const size_t head = 7;
            auto relayed = ReadRelayAddress(in, client) ? clients.find(client) : clients.end();
            if (relayed == clients.end() || relayed->second != from || packet.data.size() <= head)
                return;
            peer.Send(packet.data.data() + head, packet.data.size() - head, netkit::HIGH_PRIORITY,
                      netkit::RELIABLE_ORDERED, 0, client, false);
            return;
        }
        auto client = clients.find(from);
        if (client == clients.end())
            return;
        // 0x85 only marks a client's state for its server; everything else goes as it came.
        toServer(client->second, id == 0x85 ? 1 : 0);
    });
}
}
