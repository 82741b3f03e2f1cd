#include "tools/testserver/TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "game/net/Codec/ByteOrder.h"
#include "game/net/Codec/CompactInt.h"
#include "game/net/Codec/Md5.h"
#include "game/net/Codec/Mppc.h"
#include "game/net/Codec/Rc4.h"

namespace QNET::TestServer
{
using namespace QNET::Codec;

namespace
{
enum class Phase
{
    AwaitResponse,
    AwaitKeyExchange,
    Established,
    TextQuery,
};

// Reads the client's fields; false when the payload is cut short.
class Reader
{
public:
    explicit Reader(const Bytes& b) : m_Bytes(b) {}
    bool Octets(Bytes& out)
    {
        CompactRead r = DecodeCompactUInt(m_Bytes.data() + m_Pos, m_Bytes.size() - m_Pos);
        if (!r.complete)
            return false;
        size_t at = m_Pos + r.consumed;
        if (r.value > m_Bytes.size() - at)
            return false;
        out.assign(m_Bytes.begin() + long(at), m_Bytes.begin() + long(at + r.value));
        m_Pos = at + r.value;
        return true;
    }
    bool Int32(int32_t& v)
    {
        if (m_Bytes.size() - m_Pos < 4)
            return false;
        v = int32_t(LoadBE32(m_Bytes.data() + m_Pos));
        m_Pos += 4;
        return true;
    }
    bool Byte(uint8_t& v)
    {
        if (m_Pos >= m_Bytes.size())
            return false;
        v = m_Bytes[m_Pos++];
        return true;
    }

private:
    const Bytes& m_Bytes;
    size_t m_Pos = 0;
};

Bytes Compress(const std::string& text)
{
    uLongf size = compressBound(uLong(text.size()));
    Bytes out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(size);
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

struct Server::Connection
{
    int socket = -1;
    Phase phase = Phase::AwaitResponse;
    Bytes input;
    Bytes key;
    bool compress = false;
    bool encrypt = false;
    MppcCompressorState compressor;
    Rc4State rc4;
    int32_t scenarioSent = 0;
    bool closing = false;
};

Bytes Envelope(int32_t type, const Bytes& payload)
{
    Bytes out;
    uint8_t form[kCompactMaxBytes];
    size_t n = EncodeCompactUInt(uint32_t(type), form);
    out.insert(out.end(), form, form + n);
    n = EncodeCompactSInt(int32_t(payload.size()), form);
    out.insert(out.end(), form, form + n);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void PutOctets(Bytes& out, const Bytes& field)
{
    uint8_t form[kCompactMaxBytes];
    size_t n = EncodeCompactSInt(int32_t(field.size()), form);
    out.insert(out.end(), form, form + n);
    out.insert(out.end(), field.begin(), field.end());
}

void PutInt32(Bytes& out, int32_t value)
{
    uint8_t b[4];
    StoreBE32(b, uint32_t(value));
    out.insert(out.end(), b, b + 4);
}

bool LoadScenario(const std::string& path, std::vector<ScenarioItem>& items, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        ScenarioItem item;
        std::string typeText = first;
        if (first == "carrier")
        {
            item.carrier = true;
            if (!(words >> typeText))
            {
                error = "line " + std::to_string(number) + ": carrier without a type";
                return false;
            }
        }
        char* end = nullptr;
        long type = std::strtol(typeText.c_str(), &end, 10);
        if (end == typeText.c_str() || *end != '\0' || type < 0 || type > 0x7FFFFFFF)
        {
            error = "line " + std::to_string(number) + ": bad type " + typeText;
            return false;
        }
        item.type = int32_t(type);
        std::string hex;
        words >> hex;
        if (hex.size() % 2 != 0)
        {
            error = "line " + std::to_string(number) + ": odd number of hex digits";
            return false;
        }
        for (size_t k = 0; k < hex.size(); k += 2)
        {
            int hi = HexValue(hex[k]), lo = HexValue(hex[k + 1]);
            if (hi < 0 || lo < 0)
            {
                error = "line " + std::to_string(number) + ": bad hex digit";
                return false;
            }
            item.payload.push_back(uint8_t(hi * 16 + lo));
        }
        items.push_back(std::move(item));
    }
    return true;
}

Server::Server(Options options) : m_Options(std::move(options)) {}

Server::~Server()
{
    Stop();
}

bool Server::Start(std::string& error)
{
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_Listen < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    int on = 1;
    setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(m_Options.port));
    if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_Listen, 16) != 0)
    {
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        ::close(m_Listen);
        m_Listen = -1;
        return false;
    }
    socklen_t length = sizeof(address);
    getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Stop.store(false);
    m_Thread = std::thread(&Server::Run, this);
    return true;
}

void Server::Stop()
{
    m_Stop.store(true);
    if (m_Thread.joinable())
        m_Thread.join();
    for (Connection* c : m_Clients)
    {
        if (c->socket >= 0)
            ::close(c->socket);
        delete c;
    }
    m_Clients.clear();
    if (m_Listen >= 0)
        ::close(m_Listen);
    m_Listen = -1;
}

void Server::Send(int32_t type, const Bytes& payload)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Outbox.push_back(Envelope(type, payload));
}

std::vector<Received> Server::ReceivedProtocols()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Received;
}

Bytes Server::RawReceived()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Raw;
}

void Server::SendTo(Connection& c, const Bytes& envelope)
{
    Bytes wire = envelope;
    if (c.compress)
    {
        Bytes out(MppcCompressBound(c.compressor, wire.size()));
        size_t n = MppcCompressFinal(c.compressor, wire.data(), wire.size(), out.data(), out.size());
        out.resize(n);
        wire.swap(out);
        if (c.encrypt)
            Rc4Apply(c.rc4, wire.data(), wire.size());
    }
    size_t sent = 0;
    // Bounded: a client that stops reading for two seconds is dropped.
    for (int spins = 0; sent < wire.size() && spins < 200; ++spins)
    {
        ssize_t n = ::send(c.socket, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            pollfd p{c.socket, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        break;
    }
    if (sent < wire.size())
        c.closing = true;
}

void Server::SendScenario(Connection& c)
{
    for (const ScenarioItem& item : m_Options.scenario)
    {
        if (m_Options.fault == Fault::CloseAfter && c.scenarioSent >= m_Options.closeAfter)
            break;
        Bytes envelope = Envelope(item.type, item.payload);
        if (item.carrier)
        {
            Bytes payload;
            PutOctets(payload, envelope);
            PutInt32(payload, 0);
            envelope = Envelope(56, payload);
        }
        SendTo(c, envelope);
        ++c.scenarioSent;
    }
    if (m_Options.fault == Fault::CloseAfter)
        c.closing = true;
}

void Server::Accept()
{
    for (;;)
    {
        int socket = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0)
            return;
        auto* c = new Connection();
        c->socket = socket;
        MppcCompressorInit(c->compressor);
        m_Clients.push_back(c);
        ++m_Connections;
        if (m_Options.textQuery)
        {
            c->phase = Phase::TextQuery;
            Bytes payload;
            for (const std::string& t : m_Options.texts)
                PutOctets(payload, Compress(t));
            for (const std::string& t : m_Options.texts)
                PutInt32(payload, int32_t(t.size()));
            SendTo(*c, Envelope(7101, payload));
            continue;
        }
        if (m_Options.fault == Fault::OversizedLength)
        {
            // Type 5 declaring 0x20000 payload bytes (four-byte compact form), then a few.
            Bytes wire = {0x05, 0xE0, 0x02, 0x00, 0x00, 0x01, 0x02, 0x03};
            SendTo(*c, wire);
            continue;
        }
        Bytes challenge;
        PutOctets(challenge, Bytes{1, 2, 3, 4});
        PutInt32(challenge, m_Options.serverValue);
        PutOctets(challenge, Bytes{'t', 'e', 's', 't'});
        if (m_Options.fault == Fault::BadChallenge)
        {
            SendTo(*c, Envelope(1, challenge)); // cut after the server info
            continue;
        }
        PutOctets(challenge, Bytes{});
        challenge.push_back(1);
        PutInt32(challenge, 0);
        SendTo(*c, Envelope(1, challenge));
    }
}

void Server::OnProtocol(Connection& c, int32_t type, const Bytes& payload)
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Received.push_back({type, payload});
    }
    if (type == 3 && c.phase == Phase::AwaitResponse)
    {
        Reader r(payload);
        Bytes identity, token, device, skip;
        int32_t reserved = 0;
        uint8_t flag = 0;
        bool ok = r.Octets(identity) && r.Int32(reserved) && r.Byte(flag) && r.Octets(token) && r.Octets(device);
        for (int k = 0; ok && k < 4; ++k)
            ok = r.Octets(skip);
        if (!ok || std::string(identity.begin(), identity.end()) != m_Options.account ||
            std::string(token.begin(), token.end()) != m_Options.token)
        {
            ++m_Rejected;
            c.closing = true;
            return;
        }
        c.key = token;
        c.phase = Phase::AwaitKeyExchange;
        Bytes nonce(16);
        if (getrandom(nonce.data(), nonce.size(), 0) != ssize_t(nonce.size()))
            nonce.assign(16, 0x5A);
        Bytes exchange;
        if (m_Options.fault == Fault::CutKeyExchange)
            exchange = {0x10, 0x01, 0x02}; // declares 16 nonce bytes, holds 2
        else
            PutOctets(exchange, nonce);
        SendTo(c, Envelope(2, exchange));
        return;
    }
    if (type == 2 && c.phase == Phase::AwaitKeyExchange)
    {
        Reader r(payload);
        Bytes nonce;
        if (!r.Octets(nonce))
        {
            c.closing = true;
            return;
        }
        uint8_t key[kMd5DigestSize];
        HmacMd5(c.key.data(), c.key.size(), nonce.data(), nonce.size(), key);
        c.compress = true;
        if (m_Options.transform == 6)
        {
            c.encrypt = true;
            Rc4SetKey(c.rc4, key, sizeof(key));
        }
        c.phase = Phase::Established;
        ++m_Logins;
        SendScenario(c);
        return;
    }
    if (type == 90 && c.phase == Phase::Established)
    {
        if (m_Options.fault != Fault::Silence)
        {
            ++m_Echoes;
            SendTo(c, Envelope(90, Bytes{0}));
        }
        return;
    }
}

void Server::OnBytes(Connection& c)
{
    uint8_t buffer[65536];
    ssize_t n = ::recv(c.socket, buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0)
    {
        c.closing = true;
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Raw.insert(m_Raw.end(), buffer, buffer + n);
    }
    c.input.insert(c.input.end(), buffer, buffer + n);
    size_t pos = 0;
    while (pos < c.input.size() && !c.closing)
    {
        CompactRead t = DecodeCompactUInt(c.input.data() + pos, c.input.size() - pos);
        if (!t.complete)
            break;
        size_t at = pos + t.consumed;
        CompactRead l = DecodeCompactUInt(c.input.data() + at, c.input.size() - at);
        if (!l.complete)
            break;
        if (l.value > 65536)
        {
            c.closing = true;
            break;
        }
        at += l.consumed;
        if (c.input.size() - at < l.value)
            break;
        Bytes payload(c.input.begin() + long(at), c.input.begin() + long(at + l.value));
        pos = at + l.value;
        OnProtocol(c, int32_t(t.value), payload);
    }
    c.input.erase(c.input.begin(), c.input.begin() + long(pos));
}

void Server::Run()
{
    while (!m_Stop.load())
    {
        std::vector<pollfd> fds;
        fds.push_back({m_Listen, POLLIN, 0});
        for (Connection* c : m_Clients)
            fds.push_back({c->socket, POLLIN, 0});
        int ready = ::poll(fds.data(), nfds_t(fds.size()), 20);
        if (ready > 0 && (fds[0].revents & POLLIN))
            Accept();
        for (size_t k = 1; k < fds.size(); ++k)
            if (fds[k].revents != 0)
                OnBytes(*m_Clients[k - 1]);
        std::vector<Bytes> outbox;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            outbox.swap(m_Outbox);
        }
        for (Connection* c : m_Clients)
            if (c->phase == Phase::Established && !c->closing)
                for (const Bytes& e : outbox)
                    SendTo(*c, e);
        for (auto it = m_Clients.begin(); it != m_Clients.end();)
        {
            if ((*it)->closing)
            {
                ::close((*it)->socket);
                delete *it;
                it = m_Clients.erase(it);
                ++m_Closed;
            }
            else
                ++it;
        }
    }
}
} // namespace QNET::TestServer
