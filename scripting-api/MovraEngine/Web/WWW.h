#pragma once
// MovraEngine.WWW, the managed handle of one HTTP request the engine performs natively,
// and WebForm, which builds URL-encoded or multipart request bodies.
#include <cstdint>

#include "platform/tressel/Object.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Web/Hashtable.h"

namespace MovraEngine
{
using ByteArray = tressel::ArrayOf<uint8_t>;
using StringArray = tressel::ArrayOf<tressel::String*>;

struct WebForm;
struct AudioClip;

struct WWW : tressel::Object
{
    // The native request, from InitWWW until DestroyWWW or finalisation.
    void* m_Ptr;

    // The request starts at once.
    void Construct(tressel::String* url);
    void ConstructWithForm(tressel::String* url, WebForm* form);
    void ConstructWithData(tressel::String* url, ByteArray* postData);
    void ConstructWithHeaders(tressel::String* url, ByteArray* postData, Web::Hashtable* headers);
    static WWW* New(tressel::String* url);
    static WWW* New(tressel::String* url, WebForm* form);
    static WWW* New(tressel::String* url, ByteArray* postData, Web::Hashtable* headers = nullptr);

    bool get_isDone();
    ByteArray* get_bytes();
    tressel::String* get_error();
    // Raise MovraException while the request is not done.
    Web::Hashtable* GetResponseHeaders();
    tressel::String* GetText();
    // A clip of the response: with stream it plays while the bytes arrive, otherwise once the
    // request is done. audioType 0 takes the type from the URL's extension. Null (with the
    // error logged) when the request cannot feed a clip.
    AudioClip* GetAudioClip(bool threeD, bool stream, int32_t audioType);
    // The owner's explicit release; the finaliser releases with false.
    void DestroyWWW();
    void Finalize();

    // The charset of the response's content type; UTF-8 when absent or unsupported.
    tressel::Encoding* GetTextEncoding();

    static tressel::Encoding* get_DefaultEncoding();
    static StringArray* FlattenHeaders(Web::Hashtable* headers);
    static Web::Hashtable* ParseHeaderText(tressel::String* text);
    // A null encoding: EscapeUrl gives null, UnescapeUrl raises NullReferenceException.
    static tressel::String* EscapeUrl(tressel::String* text, tressel::Encoding* encoding);
    static tressel::String* EscapeUrl(tressel::String* text);
    static tressel::String* UnescapeUrl(tressel::String* text, tressel::Encoding* encoding);
    static tressel::String* UnescapeUrl(tressel::String* text);

    // Fixed names of the parsed response headers.
    static constexpr const char* kStatusKey = "STATUS";
    static constexpr const char* kStatusPrefix = "HTTP/";
    // The native body behind GetAudioClip, beside the fixed table of internal calls.
    static constexpr const char* kAudioClipCall = "MovraEngine.WWW::GetAudioClipInternal";
};

struct WebForm : tressel::Object
{
    tressel::List<ByteArray*>* m_FormData;
    tressel::List<tressel::String*>* m_FieldNames;
    tressel::List<tressel::String*>* m_FileNames;
    tressel::List<tressel::String*>* m_Types;
    ByteArray* m_Boundary;
    bool m_ContainsFiles;

    static constexpr int32_t kBoundaryLength = 40;

    static WebForm* New();
    void Construct();
    void AddField(tressel::String* fieldName, tressel::String* value);
    void AddFieldWithEncoding(tressel::String* fieldName, tressel::String* value, tressel::Encoding* encoding);
    void AddBinaryData(tressel::String* fieldName, ByteArray* contents);
    void AddBinaryDataWithName(tressel::String* fieldName, ByteArray* contents, tressel::String* fileName,
                               tressel::String* mimeType);
    Web::Hashtable* GetHeaders();
    ByteArray* GetBody();
};

void RegisterMovraEngineWeb();
} // namespace MovraEngine
