/*
 * Ties each managed WWW object to a native web request held in the object's pointer field. InitWWW
 * checks the headers, creates the request and stores it; the getters reach it through that field,
 * and DestroyWWW clears the field and releases the request. Before InitWWW and after DestroyWWW
 * the getters raise. Most calls are registered by static objects, but the audio clip call is added
 * when RegisterWWWBindings runs.
 */
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"

#include <cstring>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Player/Web/WWW.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"

namespace WWWBindings
{
// Reads a flat array of alternating names and values into a map; a null array gives an empty map
// and success. On a line break it returns false with the offending text in badEntry, while out
// keeps the pairs read so far.
bool BuildHeaderMap(ScriptingArrayPtr flat, std::map<std::string, std::string>& out, std::string& badEntry)
{
    out.clear();
    if (flat == nullptr)
        return true;
    const uint32_t length = ScriptApi::ArrayLength(flat);
    // Stops when no full pair is left: with 5 entries, i takes 0 and 2, and the fifth entry is
    // ignored.
    for (uint32_t i = 0; i + 1 < length; i += 2)
    {
        const std::string key = ScriptApi::StringToUtf8(static_cast<ScriptingStringPtr>(ScriptApi::ReadArrayElement(flat, i)));
        const std::string value =
            ScriptApi::StringToUtf8(static_cast<ScriptingStringPtr>(ScriptApi::ReadArrayElement(flat, i + 1)));
        // A line break would end the header and start another of the script's making.
        for (const std::string* text : {&key, &value})
        {
            if (text->find_first_of("\r\n") != std::string::npos)
            {
                badEntry = *text;
                return false;
            }
        }
        // A name given twice keeps its later value.
        out[key] = value;
    }
    return true;
}

namespace
{
// Gives the field itself, so it can be set and cleared; self must not be null.
void*& RequestField(ScriptingObjectPtr self) { return static_cast<ManagedNativePointerHolder*>(self)->m_Ptr; }

WWW& Request(ScriptingObjectPtr self)
{
    if (self == nullptr || RequestField(self) == nullptr)
        ScriptApi::RaiseNullReference("WWW class has already been disposed.");
    return *static_cast<WWW*>(RequestField(self));
}

void InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    if (self == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    WWW::Headers map;
    std::string bad;
    if (!BuildHeaderMap(headers, map, bad))
        ScriptApi::RaiseArgumentException("A request header name or value may not contain a line break");
    const uint8_t* body = nullptr;
    // Tells a missing body from an empty one: null post data leaves -1, while an empty array gives
    // length 0 with a null pointer.
    int bodyLength = -1;
    if (postData != nullptr)
    {
        bodyLength = static_cast<int>(ScriptApi::ArrayLength(postData));
        body = bodyLength > 0 ? static_cast<const uint8_t*>(ScriptApi::ArrayElementAddress(postData, 0, 1)) : nullptr;
    }
    const std::string text = ScriptApi::StringFieldToUtf8(&url);
    WWW* request = CreateWWW(text.c_str(), body, bodyLength, map, false, 0, 0);
    // The null is still stored below, so later getters on this object raise as if it had been
    // disposed.
    if (request == nullptr)
        ErrorString("The request cannot start: no web requests in this program");
    RequestField(self) = request;
}

void DestroyWWW(ScriptingObjectPtr self, bool cancel)
{
    if (self == nullptr)
        return;
    WWW* request = static_cast<WWW*>(RequestField(self));
    // Cleared before the request is cancelled or released, so a second call finds null and
    // returns, and the reference is dropped once.
    RequestField(self) = nullptr;
    if (request == nullptr)
        return;
    if (cancel)
        request->Cancel();
    request->Release();
}

bool get_isDone(ScriptingObjectPtr self) { return Request(self).IsDone(); }

ScriptingStringPtr get_error(ScriptingObjectPtr self)
{
    const char* error = Request(self).GetError();
    // A managed null tells the script that there is no error.
    return error != nullptr ? ScriptApi::NewString(error) : nullptr;
}

ScriptingStringPtr get_responseHeadersString(ScriptingObjectPtr self)
{
    const std::string text = Request(self).GetResponseHeaders();
    return ScriptApi::NewStringWithLength(text.data(), text.size());
}

ScriptingArrayPtr get_bytes(ScriptingObjectPtr self)
{
    WWW& request = Request(self);
    // The checks run in this order: a cached request is logged and gives null, a failed policy
    // raises, and an unfinished download gives an empty array.
    if (request.GetRequestKind() == 2)
    {
        ErrorString("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    if (request.GetSecurityPolicy() != 1)
        ScriptApi::RaiseSecurityException("No valid crossdomain policy available to allow access");
    if (!request.IsDownloadFinished())
        return ScriptApi::NewArray(tressel::ClassOf<uint8_t>(), 0);
    const uint8_t* data = request.GetData();
    // Missing data counts as size 0, which leads to an empty array and skips the copy.
    const int size = data != nullptr ? request.GetSize() : 0;
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<uint8_t>(), size > 0 ? size : 0);
    if (size > 0)
        std::memcpy(ScriptApi::ArrayElementAddress(array, 0, 1), data, static_cast<size_t>(size));
    return array;
}

// The response as an audio clip, fed through the audio module; the clip keeps its own reference.
ScriptingObjectPtr GetAudioClipInternal(ScriptingObjectPtr self, bool threeD, bool stream, int32_t audioType)
{
    WWW& request = Request(self);
    IAudio* audio = GetAudioInterface();
    if (audio == nullptr)
    {
        ErrorString("The response cannot become an audio clip: no audio module in this program");
        return nullptr;
    }
    WWWAudioDownload* download = WWWAudioDownload::Create(request);
    ::Object* clip = audio->CreateAudioClipFromWebStream(download, threeD, stream, false, audioType);
    // Drops the reference taken by Create, whether or not a clip was made.
    download->Release();
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}

#define BODY(name, function) InternalCallBody s_##function("MovraEngine.WWW::" name, tressel::InternalCallOf<&function>())
BODY("InitWWW", InitWWW);
BODY("DestroyWWW", DestroyWWW);
BODY("get_isDone", get_isDone);
BODY("get_error", get_error);
BODY("get_responseHeadersString", get_responseHeadersString);
BODY("get_bytes", get_bytes);
#undef BODY
} // namespace
} // namespace WWWBindings

void RegisterWWWBindings()
{
    // Pulls in the asset bundle calls as well, so a program needs only this one function for both
    // sets.
    WWWBindings::LinkAssetBundleBindings();
    // Not one of the table's names: the managed WWW reaches it by this name alone.
    ScriptApi::AddInternalCall("MovraEngine.WWW::GetAudioClipInternal",
                               tressel::InternalCallOf<&WWWBindings::GetAudioClipInternal>());
}
