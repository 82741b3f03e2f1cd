/*
 * Collects form fields and files and turns them into one HTTP request body with a matching
 * Content-Type header. Four parallel lists hold the parts: index i in each describes the same
 * part, so the add methods append to all four together. Adding binary data sets m_ContainsFiles,
 * and that flag alone switches both GetHeaders and GetBody from URL-encoded to multipart output.
 * Take both after the last part has been added, so that they agree. The random boundary is drawn
 * once at construction, which lets header and body use the same one.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Web/TextEncodings.h"
#include "scripting-api/MovraEngine/Web/UrlTranscoder.h"
#include "scripting-api/MovraEngine/Web/WWW.h"

namespace MovraEngine
{
namespace detail
{
void LinkWebForm() {}
} // namespace detail

namespace
{
using tressel::String;

ScriptingCallSlot<int32_t (*)(int32_t, int32_t)> s_RandomRangeInt("MovraEngine.Random::RandomRangeInt(System.Int32,System.Int32)");

tressel::ClassDef<WebForm> s_WebForm(kEngineImageName, "MovraEngine", "WebForm", [](tressel::ClassBuilder<WebForm>& c) {
    c.Field("m_FormData", &WebForm::m_FormData, tressel::kFieldPrivate);
    c.Field("m_FieldNames", &WebForm::m_FieldNames, tressel::kFieldPrivate);
    c.Field("m_FileNames", &WebForm::m_FileNames, tressel::kFieldPrivate);
    c.Field("m_Types", &WebForm::m_Types, tressel::kFieldPrivate);
    c.Field("m_Boundary", &WebForm::m_Boundary, tressel::kFieldPrivate);
    c.Field("m_ContainsFiles", &WebForm::m_ContainsFiles, tressel::kFieldPrivate);
    c.Constructor<&WebForm::Construct>();
    c.Method<&WebForm::AddField>("AddField");
    c.Method<&WebForm::AddFieldWithEncoding>("AddField");
    c.Method<&WebForm::AddBinaryData>("AddBinaryData");
    c.Method<&WebForm::AddBinaryDataWithName>("AddBinaryData");
    c.Method<&WebForm::GetHeaders>("GetHeaders");
    c.Method<&WebForm::GetBody>("GetBody");
}, tressel::kTypePublic | tressel::kTypeSealed);

const uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Fixed texts of the bodies and headers.
const char* const kTextContentTypePrefix = "text/plain; charset=\"";
const char* const kPngExtension = ".png";
const char* const kDataExtension = ".dat";
const char* const kPngType = "image/png";
const char* const kBinaryType = "application/octet-stream";
const char* const kContentTypeHeader = "Content-Type";
const char* const kMultipartType = "multipart/form-data; boundary=\"";
const char* const kUrlEncodedType = "application/x-www-form-urlencoded";
const char* const kDispositionStart = "Content-Disposition: form-data; name=\"";
const char* const kFileNameStart = "; filename=\"";

// Gathers the body in a native vector, since a managed array has a fixed length; ToArray makes the
// managed copy once the size is known. The 1024 bytes reserved are a starting capacity, not a
// limit.
class Buffer
{
public:
    Buffer() { m_Bytes.reserve(1024); }
    void Ascii(const char* text)
    {
        ByteArray* bytes = Web::GetBytes(Web::EncodingASCII(), tressel::NewString(text));
        Bytes(bytes);
    }
    void Bytes(ByteArray* bytes)
    {
        if (bytes != nullptr)
            m_Bytes.insert(m_Bytes.end(), bytes->Items(), bytes->Items() + bytes->length);
    }
    ByteArray* ToArray() const { return Web::NewByteArray(m_Bytes.data(), m_Bytes.size()); }

private:
    std::vector<uint8_t> m_Bytes;
};

// Looks for the pair "=?", which opens an encoded word: a plain name holding it would read as if
// it were already encoded. Stopping at i + 1 < length keeps the second lookup inside the text, so
// an empty or one-character name gives false.
bool HasEncodedWordMarker(String* text)
{
    for (int32_t i = 0; i + 1 < text->length; ++i)
        if (text->Chars()[i] == u'=' && text->Chars()[i + 1] == u'?')
            return true;
    return false;
}

// A name goes raw only when it is printable ASCII without the encoded-word marker and
// without '"' or '\', which would end or escape the quoted parameter it is written into.
void WriteName(Buffer& body, String* name)
{
    if (name == nullptr)
        tressel::RaiseNullReferenceEmpty();
    bool raw = UrlTranscoder::IsPrintableAsciiText(name, Web::EncodingUTF8()) && !HasEncodedWordMarker(name);
    for (int32_t i = 0; raw && i < name->length; ++i)
        raw = name->Chars()[i] != u'"' && name->Chars()[i] != u'\\';
    if (raw)
    {
        body.Bytes(Web::GetBytes(Web::EncodingUTF8(), name));
        return;
    }
    // The encoded form is =?charset?Q?text?=, with the header name of UTF-8 as the charset and the
    // quoted-printable name as the text.
    body.Ascii("=?");
    body.Ascii(tressel::StringToUtf8(Web::HeaderName(Web::EncodingUTF8())).c_str());
    body.Ascii("?Q?");
    body.Ascii(tressel::StringToUtf8(UrlTranscoder::QuotedPrintableEncode(name, Web::EncodingUTF8())).c_str());
    body.Ascii("?=");
}

template <class T>
T ItemAt(tressel::List<T>* list, int32_t index)
{
    return tressel::ListAt(list, index);
}
} // namespace

WebForm* WebForm::New()
{
    auto* form = static_cast<WebForm*>(tressel::NewObject(tressel::ClassOf<WebForm>()));
    form->Construct();
    return form;
}

void WebForm::Construct()
{
    m_FormData = tressel::NewList<ByteArray*>();
    m_FieldNames = tressel::NewList<String*>();
    m_FileNames = tressel::NewList<String*>();
    m_Types = tressel::NewList<String*>();
    m_Boundary = Web::NewByteArray(kBoundaryLength);
    // Digits, then A-Z, then a-z from one draw in 48..109.
    for (int32_t i = 0; i < kBoundaryLength; ++i)
    {
        // The upper bound 110 is exclusive, which leaves 62 values, one per character. 48 to 57
        // stay '0' to '9'; 58 becomes 65 'A' and 83 becomes 90 'Z'; 84 would give 91, so the
        // second shift takes it to 97 'a', and 109 ends at 122 'z'.
        int32_t r = s_RandomRangeInt.Get()(48, 110);
        if (r >= 58)
        {
            r += 7;
            if (r > 90)
                r += 6;
        }
        m_Boundary->Items()[i] = static_cast<uint8_t>(r);
    }
}

void WebForm::AddField(String* fieldName, String* value) { AddFieldWithEncoding(fieldName, value, Web::EncodingUTF8()); }

void WebForm::AddFieldWithEncoding(String* fieldName, String* value, tressel::Encoding* encoding)
{
    // The type text and the encoded bytes are made before the first list is touched, so an
    // exception from either leaves the lists equally long.
    const std::string type = std::string(kTextContentTypePrefix) + tressel::StringToUtf8(Web::WebName(encoding)) + "\"";
    ByteArray* data = Web::GetBytes(encoding, value);
    tressel::ListAdd(m_FieldNames, fieldName);
    tressel::ListAdd(m_FileNames, static_cast<String*>(nullptr));
    tressel::ListAdd(m_FormData, data);
    tressel::ListAdd(m_Types, tressel::NewString(type.c_str()));
}

void WebForm::AddBinaryData(String* fieldName, ByteArray* contents)
{
    AddBinaryDataWithName(fieldName, contents, nullptr, nullptr);
}

void WebForm::AddBinaryDataWithName(String* fieldName, ByteArray* contents, String* fileName, String* mimeType)
{
    m_ContainsFiles = true;
    if (contents == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // More than 8 bytes are required, which keeps memcmp inside the array; the bare 8-byte
    // signature counts as generic data. The result only picks defaults: for a field "shot" with no
    // file name or type given, PNG bytes yield "shot.png" and image/png, others "shot.dat" and
    // application/octet-stream.
    const bool png = contents->length > 8 && std::memcmp(contents->Items(), kPngSignature, 8) == 0;
    if (fileName == nullptr)
    {
        const std::string name = tressel::StringToUtf8(fieldName) + (png ? kPngExtension : kDataExtension);
        fileName = tressel::NewString(name.c_str());
    }
    if (mimeType == nullptr)
        mimeType = tressel::NewString(png ? kPngType : kBinaryType);
    tressel::ListAdd(m_FieldNames, fieldName);
    tressel::ListAdd(m_FileNames, fileName);
    // The list keeps the caller's array, not a copy, so changes made to it before GetBody show up
    // in the body.
    tressel::ListAdd(m_FormData, contents);
    tressel::ListAdd(m_Types, mimeType);
}

Web::Hashtable* WebForm::GetHeaders()
{
    Web::Hashtable* headers = Web::Hashtable::New();
    if (m_ContainsFiles)
    {
        const std::string boundary = tressel::StringToUtf8(Web::GetString(Web::EncodingUTF8(), m_Boundary));
        headers->Set(kContentTypeHeader, (std::string(kMultipartType) + boundary + "\"").c_str());
    }
    else
        headers->Set(kContentTypeHeader, kUrlEncodedType);
    return headers;
}

ByteArray* WebForm::GetBody()
{
    Buffer body;
    const int32_t count = tressel::ListCount(m_FormData);
    if (!m_ContainsFiles)
    {
        // Names are turned into UTF-8 here, while values were already encoded by
        // AddFieldWithEncoding and are only URL-escaped. Fields a with 1 and b with 2 come out as
        // a=1&b=2. The stored types and file names are not used, and an empty form gives an empty
        // array.
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                body.Ascii("&");
            body.Bytes(UrlTranscoder::UrlEncode(Web::GetBytes(Web::EncodingUTF8(), ItemAt(m_FieldNames, i))));
            body.Ascii("=");
            body.Bytes(UrlTranscoder::UrlEncode(ItemAt(m_FormData, i)));
        }
        return body.ToArray();
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // The line break before each delimiter also ends the data of the part before it, which is
        // why nothing is written after the data at the bottom of the loop.
        body.Ascii("\r\n--");
        body.Bytes(m_Boundary);
        body.Ascii("\r\n");
        body.Ascii(kContentTypeHeader);
        body.Ascii(": ");
        body.Bytes(Web::GetBytes(Web::EncodingUTF8(), ItemAt(m_Types, i)));
        body.Ascii("\r\n");
        body.Ascii(kDispositionStart);
        WriteName(body, ItemAt(m_FieldNames, i));
        body.Ascii("\"");
        if (String* fileName = ItemAt(m_FileNames, i))
        {
            body.Ascii(kFileNameStart);
            WriteName(body, fileName);
            body.Ascii("\"");
        }
        body.Ascii("\r\n\r\n");
        body.Bytes(ItemAt(m_FormData, i));
    }
    // The "--" after this last boundary marks the end; without it a multipart reader would expect
    // another part.
    body.Ascii("\r\n--");
    body.Bytes(m_Boundary);
    body.Ascii("--\r\n");
    return body.ToArray();
}
} // namespace MovraEngine
