/*
 * Keeps the platform-independent side of a download: shared ownership, error text, completion
 * polling and the hand-over of arriving bytes to a web stream. FeedWebStream is called as data
 * comes in; it examines the header once enough has arrived, creates the stream and from then on
 * passes on just the new bytes. From that moment IsDone, GetBaseError and IsCached consult the
 * stream as well as the request's own fields. CallWhenDone and the audio adapter each hold a
 * reference, so a request outlives its creator's Release while they need it.
 */
#include "Runtime/Player/Web/WWW.h"

#include <algorithm>

#include "Runtime/Core/SystemClock.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Scene/DelayedCallManager.h"

namespace
{
WWWCreateFunction g_CreateWWW = nullptr;

// One waiting call. The record owns a reference to the request, so the poll can use the request
// until WhenDoneCleanup gives up both.
struct WhenDoneRecord
{
    WWW* request;
    WWW::DoneCallback callback;
    Object* object;
    void* userData;
    WWW::DoneCleanup cleanup;
};

void WhenDoneCleanup(void* userData)
{
    WhenDoneRecord* record = static_cast<WhenDoneRecord*>(userData);
    record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}

// Matching on the record's address cancels this one wait and leaves other waits on the same object
// alone.
bool MatchesRecord(void* userData, void* argument)
{
    return userData == argument;
}

} // namespace

void WWW::WhenDoneCheck(Object* object, void* userData)
{
    WhenDoneRecord* record = static_cast<WhenDoneRecord*>(userData);
    WWW* request = record->request;
    // With a web stream the wait ends when the stream is usable, which can be before the transfer
    // ends.
    if (request->GetWebStream() != nullptr ? !request->IsDone() : !request->IsRequestFinished())
        return;
    record->callback(object, record->userData);
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallInvoke(object, &WhenDoneCheck, &MatchesRecord, record);
}

// ---------------------------------------------------------------- WWW

WWW::WWW(bool cached, int32_t cacheVersion, uint32_t crc) : m_Cached(cached), m_CacheVersion(cacheVersion), m_Crc(crc)
{
}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

int WWW::Retain()
{
    return m_RefCount.fetch_add(1) + 1;
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1) - 1 == 0)
        delete this;
}

bool WWW::IsDone()
{
    if (m_WebStream != nullptr)
        return m_WebStream->IsDone();
    return IsRequestFinished();
}

const char* WWW::GetBaseError()
{
    if (!m_Error.empty())
        return m_Error.c_str();
    WebStream* stream = GetWebStream();
    if (stream != nullptr && stream->HasError())
    {
        // Stored in the member so that the returned pointer outlives this call; later calls then
        // return the same text.
        m_Error = stream->GetError() + " URL: " + GetUrl();
        return m_Error.c_str();
    }
    return nullptr;
}

bool WWW::IsCached()
{
    if (m_WebStream != nullptr)
        return !m_WebStream->GetUrl().empty();
    return m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetThreadPriority(priority);
}

void WWW::FeedWebStream(bool final)
{
    if (!m_HeaderChecked)
    {
        LockPartialData();
        const uint8_t* data = GetPartialData();
        const int size = GetPartialSize();
        WebStreamHeader header;
        // No data yet counts as 1, a header still incomplete, so the next call tries again; 2
        // means no container and ends the search.
        const int parsed = data != nullptr ? WebStream::ParseHeader(header, data, data + size) : 1;
        UnlockPartialData();
        if (parsed == 2)
            m_HeaderChecked = true;
        else if (parsed == 0)
        {
            m_HeaderChecked = true;
            // A CRC of 0 asks for no check: the stream skips it.
            m_WebStream = new WebStream(m_Cached ? GetUrl() : std::string(), m_Cached ? m_CacheVersion : 0, m_Crc);
            m_WebStream->SetThreadPriority(m_ThreadPriority);
            m_WebStream->Retain();
        }
    }
    if (m_WebStream != nullptr)
    {
        LockPartialData();
        const uint8_t* data = GetPartialData();
        const int size = GetPartialSize();
        // With 100 bytes fed and 250 present, 150 go on from offset 100. A final call without new
        // bytes still goes through, as it carries the end-of-download flag.
        if (size > m_BytesFed || final)
            m_WebStream->Feed(size > m_BytesFed ? data + m_BytesFed : nullptr, size_t(size - m_BytesFed), final);
        m_BytesFed = size;
        UnlockPartialData();
    }
}

double WWW::ComputeETA(int32_t received, int32_t expected, double startTime)
{
    const int32_t remaining = expected - received;
    // The floor of 0.1 s avoids dividing by zero just after the start. With 300 of 900 bytes in 3
    // s the rate is 100, leaving 6 s.
    const double elapsed = std::max(GetMonotonicSeconds() - startTime, 0.1);
    const double rate = received / elapsed;
    if (rate <= 0.0)
        return 0.0;
    return std::max(remaining, 0) / rate;
}

void WWW::CallWhenDone(DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup)
{
    WhenDoneRecord* record = new WhenDoneRecord{this, callback, object, userData, cleanup};
    // Taken before the manager is looked up, because WhenDoneCleanup releases it on the path
    // without a manager too; there the callback is not run.
    Retain();
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        WhenDoneCleanup(record);
        return;
    }
    manager->CallDelayed(&WhenDoneCheck, object, 0.0f, record, -1.0f, &WhenDoneCleanup,
                         kRunDynamicFrameRate | kWaitForNextFrame);
}

// ---------------------------------------------------------------- creation

void SetWWWCreateFunction(WWWCreateFunction create)
{
    g_CreateWWW = create;
}

WWWCreateFunction GetWWWCreateFunction()
{
    return g_CreateWWW;
}

WWW* CreateWWW(const char* url, const uint8_t* postData, int postLength, const WWW::Headers& headers, bool cached,
               int32_t cacheVersion, uint32_t crc)
{
    if (g_CreateWWW == nullptr)
        return nullptr;
    return g_CreateWWW(url, postData, postLength, headers, cached, cacheVersion, crc);
}

// ---------------------------------------------------------------- the audio clip's view

WWWAudioDownload* WWWAudioDownload::Create(WWW& request)
{
    return new WWWAudioDownload(request);
}

WWWAudioDownload::WWWAudioDownload(WWW& request) : m_Request(request)
{
    m_Request.Retain();
}

WWWAudioDownload::~WWWAudioDownload()
{
    m_Request.Release();
}

size_t WWWAudioDownload::GetPartialSize() const
{
    const int size = m_Request.GetPartialSize();
    return size > 0 ? static_cast<size_t>(size) : 0;
}

void WWWAudioDownload::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}
