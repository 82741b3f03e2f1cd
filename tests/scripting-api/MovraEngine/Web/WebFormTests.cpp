// WebForm bodies and headers, response-header parsing and charsets, and WWW against a
// loopback server that reads the bodies back with Werkzeug.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Web/TextEncodings.h"
#include "scripting-api/MovraEngine/Web/WWW.h"
#include "tests/scripting-api/MovraEngine/Web/WebTestSupport.h"

namespace WebFormTests
{
using MovraEngine::WebForm;
using MovraEngine::WWW;
using WebTestSupport::Bytes;
using WebTestSupport::Str;
using WebTestSupport::Text;

// The length is passed explicitly and equals the eight bytes of the PNG signature. A test that
// needs recognisable PNG data has to append something, because the signature alone is not taken as
// an image.
const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

// Read back from the form, so an expected body can be built around whatever boundary that form
// holds.
std::string Boundary(WebForm* form) { return Text(form->m_Boundary); }

TEST(WebForm, UrlEncodedBody)
{
    WebForm* form = WebForm::New();
    form->AddField(Str("a"), Str("b c"));
    // A space is written as a plus sign in this encoding, so "b c" becomes "b+c".
    EXPECT_EQ(Text(form->GetBody()), "a=b+c");
    form->AddField(Str("n\xC3\xA4me"), Str("x&y=z"));
    // Names and values are escaped byte by byte with lower-case hex: the two UTF-8 bytes C3 A4
    // give %c3%a4. The & and = inside the value are escaped too, otherwise a reader would split
    // "x&y=z" into two fields.
    EXPECT_EQ(Text(form->GetBody()), "a=b+c&n%c3%a4me=x%26y%3dz");
    EXPECT_EQ(Text(form->GetHeaders()->Get("Content-Type")), "application/x-www-form-urlencoded");
    EXPECT_EQ(Text(tressel::ListAt(form->m_Types, 0)), "text/plain; charset=\"utf-8\"");
    // The encoding decides the bytes that get escaped. In Latin-1 the letter is the single byte
    // E9, hence "%e9"; in UTF-8 it would have been "%c3%a9". Its type is the third entry of
    // m_Types, at index 2, since entries follow the order of the calls.
    form->AddFieldWithEncoding(Str("l"), Str("\xC3\xA9"), MovraEngine::Web::GetEncoding("iso-8859-1"));
    EXPECT_EQ(Text(tressel::ListAt(form->m_Types, 2)), "text/plain; charset=\"iso-8859-1\"");
    EXPECT_EQ(Text(form->GetBody()).substr(Text(form->GetBody()).size() - 6), "&l=%e9");
}

TEST(WebForm, HeadersAndBodyAreReachableByTheirMethodNames)
{
    WebForm* form = WebForm::New();
    form->AddField(Str("a"), Str("b"));
    tressel::Class* klass = tressel::ClassOf<WebForm>();
    // Looks the methods up by name and argument count and calls them through the run time, so a
    // change of the registered name fails here even if the C++ callers still compile.
    const tressel::Method* headers = tressel::FindMethod(klass, "GetHeaders", 0, tressel::kFindInstanceOnly).method;
    const tressel::Method* body = tressel::FindMethod(klass, "GetBody", 0, tressel::kFindInstanceOnly).method;
    ASSERT_NE(headers, nullptr);
    ASSERT_NE(body, nullptr);
    auto* table = static_cast<MovraEngine::Web::Hashtable*>(tressel::CallMethod(headers, form, nullptr));
    EXPECT_EQ(Text(table->Get("Content-Type")), "application/x-www-form-urlencoded");
    EXPECT_EQ(Text(static_cast<MovraEngine::ByteArray*>(tressel::CallMethod(body, form, nullptr))), "a=b");
    // The lookup must come back empty for these names; an alias left registered under one of them
    // would fail the test.
    for (const char* old : {"get_headers", "get_data"})
        EXPECT_EQ(tressel::FindMethod(klass, old, 0).method, nullptr) << old;
}

TEST(WebForm, BoundaryIsFortyLettersAndDigits)
{
    WebForm* form = WebForm::New();
    const std::string boundary = Boundary(form);
    ASSERT_EQ(boundary.size(), 40u);
    for (char c : boundary)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
    // One binary entry is enough to switch the form from url-encoded to multipart. The header must
    // then quote the same boundary that separates the parts, or the receiver cannot split the
    // body.
    form->AddBinaryData(Str("f"), Bytes("xyz"));
    EXPECT_EQ(Text(form->GetHeaders()->Get("Content-Type")), "multipart/form-data; boundary=\"" + boundary + "\"");
}

TEST(WebForm, MultipartBodyOfOneBinaryEntry)
{
    WebForm* form = WebForm::New();
    form->AddBinaryData(Str("f"), Bytes("xyz"));
    const std::string b = Boundary(form);
    // The delimiter line carries its leading line break with it, so the body starts with an empty
    // line. The last delimiter is marked by two extra dashes. With no file name or type given, "f"
    // becomes "f.dat" and the bytes go out as application/octet-stream.
    EXPECT_EQ(Text(form->GetBody()), "\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n" +
                                         "Content-Disposition: form-data; name=\"f\"; filename=\"f.dat\"\r\n\r\nxyz" +
                                         "\r\n--" + b + "--\r\n");
}

TEST(WebForm, PngNeedsMoreThanTheSignature)
{
    // The rows sit on both sides of the length limit: eight signature bytes stay "f.dat", nine
    // bytes with the same start become "f.png" with type image/png, and five other bytes are plain
    // data.
    struct
    {
        std::string data;
        const char* fileName;
        const char* type;
    } const rows[] = {
        {kPngSignature, "f.dat", "application/octet-stream"},
        {kPngSignature + "x", "f.png", "image/png"},
        {"short", "f.dat", "application/octet-stream"},
    };
    for (const auto& row : rows)
    {
        WebForm* form = WebForm::New();
        form->AddBinaryData(Str("f"), Bytes(row.data));
        EXPECT_EQ(Text(tressel::ListAt(form->m_FileNames, 0)), row.fileName);
        EXPECT_EQ(Text(tressel::ListAt(form->m_Types, 0)), row.type);
    }
    WebForm* form = WebForm::New();
    // Null contents raise, yet the form is already marked as containing files afterwards: the flag
    // is set before the contents are read. The expected text ends in a colon and a space because
    // the exception's message is empty.
    EXPECT_EQ(WebTestSupport::Raised([&] { form->AddBinaryData(Str("f"), nullptr); }), "System.NullReferenceException: ");
    EXPECT_TRUE(form->m_ContainsFiles);
}

TEST(WebForm, NamesThatCannotStandInQuotesGoAsEncodedWords)
{
    // An encoded word replaces a name that has non-ASCII bytes, quotes, backslashes, line breaks
    // or the opening "=?". Bytes become =XX in upper-case hex and a space becomes an underscore,
    // so ": 1" is written "=3A_1". A raw line break would end the header line in the middle of the
    // name.
    struct
    {
        const char* name;
        const char* written;
    } const rows[] = {
        {"plain", "name=\"plain\""},
        {"n\xC3\xA4me", "name=\"=?utf-8?Q?n=C3=A4me?=\""},
        {"a=?b", "name=\"=?utf-8?Q?a=3D=3Fb?=\""},
        {"say \"hi\"", "name=\"=?utf-8?Q?say_=22hi=22?=\""},
        {"back\\slash", "name=\"=?utf-8?Q?back=5Cslash?=\""},
        {"line\r\nX-Evil: 1", "name=\"=?utf-8?Q?line=0D=0AX-Evil=3A_1?=\""},
    };
    for (const auto& row : rows)
    {
        WebForm* form = WebForm::New();
        // The same text serves as field name and file name, so both places in the header are
        // checked by one row; "; file" plus "name=..." spells the filename parameter.
        form->AddBinaryDataWithName(Str(row.name), Bytes("1"), Str(row.name), nullptr);
        const std::string body = Text(form->GetBody());
        EXPECT_NE(body.find(std::string("form-data; ") + row.written), std::string::npos) << body;
        EXPECT_NE(body.find(std::string("; file") + row.written), std::string::npos) << body;
    }
}

TEST(WWW, HeaderTextParsing)
{
    // The text mixes the three line endings \r\n, \n and \r. Four entries remain: the status line
    // under STATUS, the content length, one X-A whose later value 2 replaced 1, and X-Empty with
    // an empty value. The line without a colon is dropped.
    MovraEngine::Web::Hashtable* headers =
        WWW::ParseHeaderText(Str("HTTP/1.1 200 OK\r\ncontent-length: 5\nX-A: 1\rX-A: 2\r\nno separator\r\nX-Empty: \r\n"));
    EXPECT_EQ(Text(headers->Get("STATUS")), "HTTP/1.1 200 OK");
    EXPECT_EQ(Text(headers->Get("CONTENT-LENGTH")), "5");
    EXPECT_EQ(Text(headers->Get("X-A")), "2");
    EXPECT_EQ(Text(headers->Get("X-EMPTY")), "");
    EXPECT_EQ(headers->get_Count(), 4);
    // Without a status line no STATUS entry is made up, so the count is one.
    EXPECT_EQ(WWW::ParseHeaderText(Str("Server: x\r\n"))->get_Count(), 1);
    EXPECT_EQ(WebTestSupport::Raised([] { WWW::ParseHeaderText(nullptr); }),
              "System.ArgumentException: Header text may not be null");

    MovraEngine::Web::Hashtable* table = MovraEngine::Web::Hashtable::New();
    table->Set("A", "1");
    table->Set("B", "2");
    MovraEngine::StringArray* flat = WWW::FlattenHeaders(table);
    // Names and values alternate in the flat array, so two headers take four slots: A, 1, B, 2.
    ASSERT_EQ(flat->length, 4u);
    EXPECT_EQ(Text(flat->Items()[0]) + Text(flat->Items()[1]) + Text(flat->Items()[2]) + Text(flat->Items()[3]), "A1B2");
    EXPECT_EQ(WWW::FlattenHeaders(nullptr), nullptr);
    // A null table is passed through as null, but a null value inside a table raises.
    table->set_Item(Str("C"), nullptr);
    EXPECT_EQ(WebTestSupport::Raised([&] { WWW::FlattenHeaders(table); }), "System.NullReferenceException: ");
}

TEST(WWW, LoopbackForms)
{
    WebTestSupport::FormServer server;
    ASSERT_GT(server.Port(), 0) << "python3 form server (werkzeug) did not start";
    // The length of eight is needed because the literal starts with zero bytes, which would
    // otherwise end it at once. With the signature this makes sixteen bytes, enough to be sent as
    // picture.png with type image/png.
    const std::string png = kPngSignature + std::string("\0\0\0\rIHDR", 8);

    WebForm* plain = WebForm::New();
    plain->AddField(Str("a"), Str("b c"));
    WebForm* multipart = WebForm::New();
    multipart->AddField(Str("n\xC3\xA4me"), Str("v\xC3\xA4lue"));
    multipart->AddBinaryData(Str("picture"), Bytes(png));
    multipart->AddBinaryDataWithName(Str("say \"hi\""), Bytes(std::string("\0\1\2", 3)), Str("d\xC3\xA9j\xC3\xA0.bin"),
                                     Str("application/x-test"));
    struct
    {
        WebForm* form;
        std::vector<std::string> expected;
    } const rows[] = {
        {plain, {"\"content_type\": \"application/x-www-form-urlencoded\"", "\"fields\": {\"a\": \"b c\"}"}},
        {multipart,
         {"\"n\\u00e4me\": \"v\\u00e4lue\"",
          "\"picture\": {\"data\": \"89504e470d0a1a0a0000000d49484452\", \"filename\": \"picture.png\", \"type\": \"image/png\"}",
          "\"say \\\"hi\\\"\": {\"data\": \"000102\", \"filename\": \"d\\u00e9j\\u00e0.bin\", \"type\": \"application/x-test\"}",
          "multipart/form-data; boundary=\\\"" + Boundary(multipart) + "\\\""}},
    };
    for (const auto& row : rows)
    {
        WWW* www = WWW::New(Str(server.Url("/form").c_str()), row.form);
        ASSERT_TRUE(WebTestSupport::WaitDone(www));
        EXPECT_EQ(www->get_error(), nullptr) << Text(www->get_error());
        const std::string answer = Text(www->GetText());
        for (const std::string& part : row.expected)
            EXPECT_NE(answer.find(part), std::string::npos) << part << "\n in " << answer;
        www->DestroyWWW();
    }
}

TEST(WWW, ResponseCharsets)
{
    WebTestSupport::FormServer server;
    ASSERT_GT(server.Port(), 0) << "python3 form server (werkzeug) did not start";
    WWW* latin = WWW::New(Str(server.Url("/latin1").c_str()));
    // The request has not been polled yet, so asking for the text raises. Searching backwards from
    // position 0 and expecting 0 is a test for the start of the string; the rest of the message is
    // left open.
    EXPECT_EQ(WebTestSupport::Raised([&] { latin->GetText(); }).rfind("MovraEngine.MovraException: ", 0), 0u);
    ASSERT_TRUE(WebTestSupport::WaitDone(latin));
    // The header gives the charset in upper case and in single quotes; it must still resolve to
    // the Latin-1 encoding.
    EXPECT_EQ(Text(MovraEngine::Web::WebName(latin->GetTextEncoding())), "iso-8859-1");
    EXPECT_EQ(Text(latin->GetText()), "caf\xC3\xA9");
    EXPECT_EQ(Text(latin->GetResponseHeaders()->Get("CONTENT-TYPE")), "text/html; charset='ISO-8859-1'");

    // Cleared here so that the single line counted below can come from this request alone. An
    // unknown charset costs one log line, and the text is still decoded.
    WebTestSupport::LogLines().clear();
    WWW* unknown = WWW::New(Str(server.Url("/unknown").c_str()));
    ASSERT_TRUE(WebTestSupport::WaitDone(unknown));
    EXPECT_EQ(Text(unknown->GetText()), "plain");
    ASSERT_EQ(WebTestSupport::LogLines().size(), 1u);
    EXPECT_EQ(WebTestSupport::LogLines()[0], "0:Unsupported encoding: 'x-no-such-charset'");
    latin->DestroyWWW();
    unknown->DestroyWWW();
}

// Requests made out of line, so no reference stays on this frame.
[[gnu::noinline]] void MakeAbandonedRequests(int count)
{
    // The returned pointer is dropped at once, which leaves the requests to the finaliser.
    for (int i = 0; i < count; ++i)
        WWW::New(Str("http://127.0.0.1:9/never"));
}

TEST(WWW, FinalizerReleasesEachRequestOnce)
{
    // Earlier tests release requests too, and the positions checked below count from the start of
    // this list.
    WebTestSupport::Releases().clear();
    WWW* kept = WWW::New(Str("http://127.0.0.1:9/kept"));
    kept->DestroyWWW();
    MakeAbandonedRequests(8);
    // Finalisers run in the second call, after a collection has found the objects unreachable.
    // Several rounds give objects missed by one collection another chance.
    for (int i = 0; i < 4; ++i)
    {
        GC_gcollect();
        tressel::RunPendingFinalizers();
    }
    const auto& releases = WebTestSupport::Releases();
    ASSERT_FALSE(releases.empty());
    // The explicit DestroyWWW came first and passes true; the releases after it come from
    // finalisers and pass false.
    EXPECT_EQ(releases[0], std::make_pair(static_cast<void*>(kept), true));
    int finalized = 0;
    for (size_t i = 1; i < releases.size(); ++i)
    {
        EXPECT_FALSE(releases[i].second);
        EXPECT_NE(releases[i].first, static_cast<void*>(kept));
        // Compares every pair of later entries, so an object finalised twice shows up as a
        // repeated address.
        for (size_t k = i + 1; k < releases.size(); ++k)
            EXPECT_NE(releases[i].first, releases[k].first);
        ++finalized;
    }
    // Half of the eight requests is enough: the collector scans conservatively, and a stale word
    // on the stack can keep some of them alive.
    EXPECT_GE(finalized, 4) << "the collector finalised too few abandoned requests";
    EXPECT_EQ(WebTestSupport::Raised([&] { kept->get_isDone(); }),
              "System.NullReferenceException: WWW class has already been disposed.");
}
} // namespace WebFormTests
