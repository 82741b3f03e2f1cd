/*
 * Drives a download held by the native engine and prepares what goes into it and comes out. The
 * constructors end in InitWWW, with any headers flattened to one string array; the caller then
 * polls get_isDone, and GetResponseHeaders and GetText raise until it is true. GetText picks its
 * decoding from the parsed response headers. The native side is released through the DestroyWWW
 * call, by the caller or by the finaliser. The URL escaping methods use no instance.
 */
#include "scripting-api/MovraEngine/Web/WWW.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Web/TextEncodings.h"
#include "scripting-api/MovraEngine/Web/UrlTranscoder.h"

namespace MovraEngine
{
namespace detail
{
void LinkWebForm();
}

namespace
{
using tressel::String;

// Each text gives the managed signature without the instance, which comes first in the C++ one; a
// changed parameter has to change in both.
ScriptingCallSlot<void (*)(WWW*, String*, ByteArray*, StringArray*)> s_InitWWW(
    "MovraEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
ScriptingCallSlot<void (*)(WWW*, bool)> s_DestroyWWW("MovraEngine.WWW::DestroyWWW(System.Boolean)");
ScriptingCallSlot<bool (*)(WWW*)> s_IsDone("MovraEngine.WWW::get_isDone()");
ScriptingCallSlot<ByteArray* (*)(WWW*)> s_Bytes("MovraEngine.WWW::get_bytes()");
ScriptingCallSlot<String* (*)(WWW*)> s_Error("MovraEngine.WWW::get_error()");
ScriptingCallSlot<String* (*)(WWW*)> s_ResponseHeaders("MovraEngine.WWW::get_responseHeadersString()");
ScriptingCallSlot<AudioClip* (*)(WWW*, bool, bool, int32_t)> s_AudioClip(WWW::kAudioClipCall);

tressel::ClassDef<WWW> s_WWW(kEngineImageName, "MovraEngine", "WWW", [](tressel::ClassBuilder<WWW>& c) {
    c.Field("m_Ptr", &WWW::m_Ptr, tressel::kFieldPrivate);
    c.Constructor<&WWW::Construct>();
    c.Constructor<&WWW::ConstructWithForm>();
    c.Constructor<&WWW::ConstructWithData>();
    c.Constructor<&WWW::ConstructWithHeaders>();
    c.Method<&WWW::get_isDone>("get_isDone");
    c.Method<&WWW::get_bytes>("get_bytes");
    c.Method<&WWW::get_error>("get_error");
    c.Method<&WWW::GetResponseHeaders>("GetResponseHeaders");
    c.Method<&WWW::GetText>("GetText");
    c.Method<&WWW::GetAudioClip>("GetAudioClip");
    c.Method<&WWW::DestroyWWW>("DestroyWWW");
    c.Method<&WWW::GetTextEncoding>("GetTextEncoding");
    c.Method<&WWW::get_DefaultEncoding>("get_DefaultEncoding");
    c.Method<&WWW::FlattenHeaders>("FlattenHeaders");
    c.Method<&WWW::ParseHeaderText>("ParseHeaderText");
    // The cast picks the overload that takes an encoding; the one-argument forms are not
    // registered.
    c.Method<static_cast<String* (*)(String*, tressel::Encoding*)>(&WWW::EscapeUrl)>("EscapeUrl");
    c.Method<static_cast<String* (*)(String*, tressel::Encoding*)>(&WWW::UnescapeUrl)>("UnescapeUrl");
    c.Finalizer<&WWW::Finalize>();
}, tressel::kTypePublic | tressel::kTypeSealed);

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Works byte for byte, so the length stays the same and an offset found in the result also fits
// the original text, which GetTextEncoding relies on.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text, const char* set)
{
    const size_t first = text.find_first_not_of(set);
    // Text made up only of trimmed characters has no first position to keep, and substr would
    // throw out_of_range on npos.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

[[noreturn]] void RaiseNotDone(const char* message) { tressel::Raise(MovraException::New(message)); }

template <class T>
T* NewOf()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}
} // namespace

void WWW::Construct(String* url) { s_InitWWW.Get()(this, url, nullptr, nullptr); }

void WWW::ConstructWithForm(String* url, WebForm* form)
{
    if (form == nullptr)
        tressel::RaiseNullReferenceEmpty();
    s_InitWWW.Get()(this, url, form->GetBody(), FlattenHeaders(form->GetHeaders()));
}

void WWW::ConstructWithData(String* url, ByteArray* postData) { s_InitWWW.Get()(this, url, postData, nullptr); }

void WWW::ConstructWithHeaders(String* url, ByteArray* postData, Web::Hashtable* headers)
{
    // Null headers are accepted, because FlattenHeaders passes null through.
    s_InitWWW.Get()(this, url, postData, FlattenHeaders(headers));
}

WWW* WWW::New(String* url)
{
    WWW* www = NewOf<WWW>();
    www->Construct(url);
    return www;
}

WWW* WWW::New(String* url, WebForm* form)
{
    WWW* www = NewOf<WWW>();
    www->ConstructWithForm(url, form);
    return www;
}

WWW* WWW::New(String* url, ByteArray* postData, Web::Hashtable* headers)
{
    WWW* www = NewOf<WWW>();
    www->ConstructWithHeaders(url, postData, headers);
    return www;
}

bool WWW::get_isDone() { return s_IsDone.Get()(this); }
ByteArray* WWW::get_bytes() { return s_Bytes.Get()(this); }
String* WWW::get_error() { return s_Error.Get()(this); }

Web::Hashtable* WWW::GetResponseHeaders()
{
    if (!get_isDone())
        RaiseNotDone("WWW is not finished downloading yet");
    // The text is parsed afresh on each call, so every caller gets a new table.
    return ParseHeaderText(s_ResponseHeaders.Get()(this));
}

String* WWW::GetText()
{
    // GetTextEncoding would raise as well, through GetResponseHeaders; testing first gives this
    // method its own message.
    if (!get_isDone())
        RaiseNotDone("WWW is not ready downloading yet");
    return Web::GetString(GetTextEncoding(), get_bytes());
}

AudioClip* WWW::GetAudioClip(bool threeD, bool stream, int32_t audioType)
{
    return s_AudioClip.Get()(this, threeD, stream, audioType);
}

// The flag is true for a caller's release and false for the finaliser's.
void WWW::DestroyWWW() { s_DestroyWWW.Get()(this, true); }

void WWW::Finalize()
{
    // The base finaliser has nothing to run; an exception of the release still leaves
    // through the collector's finaliser call, which logs it.
    s_DestroyWWW.Get()(this, false);
}

tressel::Encoding* WWW::GetTextEncoding()
{
    // The key is upper case because ParseHeaderText stores names that way and the table compares
    // strings exactly. The cast holds because that table is filled through Set, which stores only
    // strings.
    String* contentType = static_cast<String*>(GetResponseHeaders()->get_Item(tressel::NewString("CONTENT-TYPE")));
    if (contentType == nullptr)
        return Web::EncodingUTF8();
    const std::string value = tressel::StringToUtf8(contentType);
    const size_t charset = Lower(value).find("charset");
    if (charset == std::string::npos)
        return Web::EncodingUTF8();
    // Searched from the charset word on, so earlier parameters are passed over: in "text/plain;
    // format=flowed; charset=latin1; x=1" the second '=' counts, leaving "latin1; x=1", which the
    // cut at ';' turns into "latin1".
    const size_t equals = value.find('=', charset);
    if (equals == std::string::npos)
        return Web::EncodingUTF8();
    // Three trims from the inside out: blanks around the value, then quotes, then blanks that were
    // inside the quotes.
    std::string name = Trim(Trim(Trim(value.substr(equals + 1), " \t\r\n"), "'\""), " \t\r\n");
    const size_t semicolon = name.find(';');
    if (semicolon != std::string::npos)
        name.erase(semicolon);
    try
    {
        return Web::GetEncoding(name.c_str());
    }
    catch (const tressel::ManagedException& exception)
    {
        // Only a refused name falls back to UTF-8; other exceptions go on to the caller. An empty
        // name, as from "charset=", lands here too.
        if (!tressel::IsInstanceOf(exception.GetObject(), tressel::ClassOf<tressel::ArgumentException>()))
            throw;
        const std::string message = "Unsupported encoding: '" + name + "'";
        Debug::Log(tressel::NewString(message.c_str()));
        return Web::EncodingUTF8();
    }
}

// US-ASCII, whereas GetText falls back to UTF-8 and the one-argument EscapeUrl and UnescapeUrl use
// UTF-8.
tressel::Encoding* WWW::get_DefaultEncoding() { return Web::EncodingASCII(); }

StringArray* WWW::FlattenHeaders(Web::Hashtable* headers)
{
    if (headers == nullptr)
        return nullptr;
    // Names and values alternate: entry i takes slots 2i and 2i + 1, so three headers make six
    // strings.
    auto* flat = tressel::NewArrayOf<String*>(tressel::ClassOf<String>(), headers->m_Count * 2);
    for (int32_t i = 0; i < headers->m_Count; ++i)
    {
        tressel::Object* key = headers->KeyAt(i);
        tressel::Object* value = headers->ValueAt(i);
        if (value == nullptr)
            tressel::RaiseNullReferenceEmpty();
        // An object that is not a string is sent as its class's full name. The key needs no null
        // test, because the table refuses null keys when they are added.
        auto text = [](tressel::Object* item) {
            return item->klass == tressel::ClassOf<String>()
                       ? static_cast<String*>(item)
                       : tressel::NewString(tressel::ClassFullName(item->klass).c_str());
        };
        flat->Items()[2 * i] = text(key);
        flat->Items()[2 * i + 1] = text(value);
    }
    return flat;
}

Web::Hashtable* WWW::ParseHeaderText(String* text)
{
    if (text == nullptr)
        tressel::RaiseArgumentException("Header text may not be null");
    Web::Hashtable* headers = Web::Hashtable::New();
    const std::string all = tressel::StringToUtf8(text);
    size_t at = 0;
    bool first = true;
    // Lines end at CR LF, LF or CR, as the text reader splits them.
    while (at < all.size())
    {
        const size_t end = all.find_first_of("\r\n", at);
        const std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // CR LF is stepped over as one line end: for "Content-Type: text/plain" and CR LF, end is
        // 24 and at becomes 26. A lone CR or LF steps by 1, and a last line without an ending
        // moves at to the size, which stops the loop.
        at = end == std::string::npos ? all.size() : end + ((all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') ? 2 : 1);
        if (first && line.rfind(kStatusPrefix, 0) == 0)
        {
            headers->Set(kStatusKey, line.c_str());
            first = false;
            continue;
        }
        first = false;
        // Splits at the first colon and blank, so "Location: a: b" keeps "a: b" as its value.
        // Lines without that pair, empty ones included, are dropped, and a repeated name keeps its
        // last value because Set overwrites.
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        headers->Set(Upper(line.substr(0, separator)).c_str(), line.substr(separator + 2).c_str());
    }
    return headers;
}

String* WWW::EscapeUrl(String* text, tressel::Encoding* encoding)
{
    if (text == nullptr)
        return nullptr;
    if (text->length == 0)
        return text;
    // Tested after the text, so empty text comes back even with a null encoding. UrlEncodeText
    // would raise on a null encoding; here the answer is null.
    if (encoding == nullptr)
        return nullptr;
    return UrlTranscoder::UrlEncodeText(text, encoding);
}

String* WWW::EscapeUrl(String* text) { return EscapeUrl(text, Web::EncodingUTF8()); }

String* WWW::UnescapeUrl(String* text, tressel::Encoding* encoding)
{
    if (text == nullptr)
        return nullptr;
    bool escaped = false;
    for (int32_t i = 0; !escaped && i < text->length; ++i)
        escaped = text->Chars()[i] == u'%' || text->Chars()[i] == u'+';
    // This return affects the result too: UrlDecode reads the text as US-ASCII, so a character
    // such as U+00E9 survives only when there is no '%' or '+'. A null encoding likewise raises
    // only past this point.
    if (!escaped)
        return text;
    return UrlTranscoder::UrlDecode(text, encoding);
}

String* WWW::UnescapeUrl(String* text) { return UnescapeUrl(text, Web::EncodingUTF8()); }

void RegisterMovraEngineWeb()
{
    // Calling this function also links this file, and with it the static s_WWW registration above.
    Web::LinkTextEncodings();
    detail::LinkWebForm();
    // GetAudioClip names AudioClip: its class must be in every program that has this one.
    RegisterMovraEngineAudio();
}
} // namespace MovraEngine
