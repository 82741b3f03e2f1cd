#pragma once
// LBinaryBuffer: a growable byte buffer with a write end and a read position, in which the
// Lua profilers build their reports and remote-profiler messages.
#include <cstdint>
#include <string>

// Thrown by PopBuffer and PopString when fewer bytes remain unread than asked for.
struct LDBException
{
    int32_t code = 0;
};

// Writes a given number of bytes into a destination on request (the profiler channel).
class IDataBufferFiller
{
public:
    virtual ~IDataBufferFiller() = default;
    virtual void Fill(void* pDest, int length) = 0;
};

class IDataBuffer
{
public:
    virtual ~IDataBuffer() = default;
    virtual void Reset() = 0;
    virtual void Compact() = 0;
    virtual int GetUsedSize() const = 0;
    virtual void PushBuffer(const void* buff, int length) = 0;
    virtual void PushFiller(IDataBufferFiller* filler, int length) = 0;
    // Throws LDBException, with nothing read, when fewer than length unread bytes remain.
    virtual void PopBuffer(void* pDest, int length) = 0;
    virtual int Reserved0() { return 0; }
    virtual int Reserved1() { return 0; }
    virtual void PushCString(const char* text) = 0;
    virtual void PushString(const std::string& text) = 0;
    virtual void PopString(std::string& out) = 0;
};

class LBinaryBuffer : public IDataBuffer
{
public:
    explicit LBinaryBuffer(int originReserve);
    ~LBinaryBuffer() override;
    LBinaryBuffer(const LBinaryBuffer&) = delete;
    LBinaryBuffer& operator=(const LBinaryBuffer&) = delete;

    void Reset() override;
    void Compact() override;
    int GetUsedSize() const override { return m_usedSize; }
    void PushBuffer(const void* buff, int length) override;
    void PushFiller(IDataBufferFiller* filler, int length) override;
    void PopBuffer(void* pDest, int length) override;
    void PushCString(const char* text) override;
    void PushString(const std::string& text) override;
    void PopString(std::string& out) override;

    void Reserve(int extra);

    int GetReserveSize() const { return m_reserveSize; }
    int GetReadPos() const { return m_readPos; }
    const unsigned char* GetData() const { return m_buffer; }

private:
    int m_originReserve;
    unsigned char* m_buffer = nullptr;
    int m_reserveSize = 0;
    int m_usedSize = 0;
    int m_readPos = 0;
};
