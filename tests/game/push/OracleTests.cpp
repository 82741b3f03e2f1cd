// The C++ writers and readers against independent encoders over the hand-transcribed
// schema (push_interface.proto): protoc --encode and --decode_raw, and random messages
// made by Python's protobuf read back and rewritten here.
#include "tests/game/push/PushTestSupport.h"

#include <climits>
#include <fstream>
#include <sstream>

using namespace PushTest;

namespace
{
const std::string kSchemaDir = std::string(MOVRA_SOURCE_DIR) + "/tests/game/push";
const std::string kSchema = kSchemaDir + "/push_interface.proto";
const std::string kScript = kSchemaDir + "/push_random.py";

class OracleTest : public Fixture
{
protected:
    // The base SetUp has to come first because it registers the messages and starts the run time.
    // The ASSERT makes a failing protoc run fatal, and googletest then skips the test body, so a
    // machine without protoc gives one clear message instead of many mismatches.
    void SetUp() override
    {
        Fixture::SetUp();
        std::string output;
        ASSERT_EQ(RunCommand(std::string(PUSH_PROTOC) + " --version", "", output), 0)
            << "protoc (protobuf-compiler) is needed: " << PUSH_PROTOC;
    }
};

// Single quotes make the shell behind RunCommand take a path with spaces as one word. The text
// must hold no single quote of its own, since that would end the quoting.
std::string Quote(const std::string& command) { return "'" + command + "'"; }

// ---- filling members from a table of values ----

// Values by kind; the variant picks one, and a variant past a kind's values leaves the
// member unset.
const int32_t kInt32Values[] = {-1, INT32_MIN, INT32_MAX, 300};
// 4294967296 is 2^32, the first value whose low 32 bits are all zero, so a path that cuts to 32
// bits would turn it into 0 and show up.
const int64_t kInt64Values[] = {-1, 4294967296ll, INT64_MIN, INT64_MAX};
// 128 is the smallest number that needs two varint bytes (80 01); 127, in the next table, is the
// largest that fits in one.
const uint32_t kUInt32Values[] = {4294967295u, 1, 300, 128};
const uint64_t kUInt64Values[] = {~uint64_t(0), 4294967296ull, 1, 127};
// The first entry is an empty byte string, which is not the same as null: it is present and gets
// written with length 0. The second holds a zero byte, a non-ASCII byte, a quote and a backslash,
// which would break a text form without escapes.
const ByteList kBytesValues[] = {{}, {0x00, 0xFF, '"', '\\', 'a'}, {'x', 'y', 'z'}};

template <class M>
void Fill(M* message, int variant, int depth);

// Picks an enumeration member other than the fallback, so that the field is really written. The
// search starts at variant * 5 modulo the count and wraps round: with 7 members and variant 3 it
// starts at 15 % 7 = 1. The fallback itself comes back just when no other value exists. The
// variant must not be negative, as the remainder is used as an index.
template <class E>
E PickMember(int variant, E fallback)
{
    const auto& members = EnumSchema<E>::kMembers;
    constexpr int count = int(sizeof(members) / sizeof(members[0]));
    for (int k = 0; k < count; ++k)
    {
        E candidate = E(members[(variant * 5 + k) % count].value);
        if (candidate != fallback)
            return candidate;
    }
    return fallback;
}

// Gives each member a value chosen by its position and the variant, recursing into sub-messages.
// The message must come from New(), because the list branches add to lists that its constructor
// has made.
template <class M>
void Fill(M* message, int variant, int depth)
{
    int index = 0;
    ForEachFieldOf<M>(
        [&]<class F>()
        {
            using K = typename F::Kind;
            auto& slot = message->*F::kMember;
            // Neighbouring members get different choices, and over variants 0 to 4 one member of
            // the top message goes through all five. For variant 3 the third member has index 2
            // and gets (3 + 2) % 5 = 0, the first value of its table. Bool goes by parity instead
            // and is true at 0, 2 and 4. The increment happens here, so the enumeration branch
            // below sees the index already raised by one.
            int v = (variant + index++) % 5; // 4: the member stays unset
            if constexpr (std::is_same_v<K, Int32>)
                slot = v < 4 ? kInt32Values[v] : 0;
            else if constexpr (std::is_same_v<K, Int64>)
                slot = v < 4 ? kInt64Values[v] : 0;
            else if constexpr (std::is_same_v<K, UInt32>)
                slot = v < 4 ? kUInt32Values[v] : 0;
            else if constexpr (std::is_same_v<K, UInt64>)
                slot = v < 4 ? kUInt64Values[v] : 0;
            else if constexpr (std::is_same_v<K, Bool>)
                slot = v % 2 == 0;
            else if constexpr (KindTraits<K>::isEnum)
                slot = v < 4 ? PickMember(v + index, K::kDefault) : K::kDefault;
            else if constexpr (IsBytesKind<K>)
                slot = v < 3 ? B(kBytesValues[v]) : nullptr;
            else if constexpr (KindTraits<K>::isMessage)
            {
                using S = std::remove_pointer_t<StorageOf<K>>;
                // Three states are covered: 0 gives a filled sub-message, 1 and 2 an empty one
                // that is still present, 3 and 4 null. The depth limit ends the recursion for
                // message types that contain themselves: sub-messages are made at depths 0, 1 and
                // 2, and at depth 3 they stay null.
                if (v < 3 && depth < 3)
                {
                    slot = S::New();
                    if (v == 0)
                        Fill(slot, variant + 1, depth + 1);
                }
            }
            else if constexpr (std::is_same_v<K, RepeatedInt32>)
            {
                // Zero is among the items on purpose. A single member holding zero is left out of
                // the output, but a zero in a list must still be written, or the list would come
                // back shorter.
                if (v < 3)
                    for (int32_t item : {0, -1, INT32_MIN, 7})
                        tressel::ListAdd(slot, item);
            }
            else if constexpr (std::is_same_v<K, RepeatedInt64>)
            {
                if (v < 3)
                    for (int64_t item : {int64_t(0), int64_t(-1), int64_t(4294967296ll), INT64_MAX})
                        tressel::ListAdd(slot, item);
            }
            else if constexpr (std::is_same_v<K, RepeatedBytes>)
            {
                // The list gets all three byte strings, the empty one included, which has to
                // survive as an item of length 0.
                if (v < 3)
                    for (const ByteList& item : kBytesValues)
                        tressel::ListAdd(slot, B(item));
            }
            else
            {
                using S = typename K::Item;
                // Same depth limit as for single sub-messages; beyond it the list stays empty.
                if (v < 3 && depth < 3)
                {
                    S* filled = S::New();
                    Fill(filled, variant + 2, depth + 1);
                    tressel::ListAdd(slot, filled);
                    // An item with nothing set still takes a header and a zero length in the
                    // output, so it follows the filled one to show that it is not dropped.
                    tressel::ListAdd(slot, S::New());
                }
            }
        });
}

// ---- protobuf text format of a message, from its member lines ----

void AppendText(std::string& out, ByteArray* bytes)
{
    // The longest escape is a backslash, three octal digits and the closing zero, five bytes in
    // all.
    char octal[8];
    out += '"';
    // Escaping each byte, printable or not, means quotes, backslashes and zero bytes need no
    // special case: 0xFF becomes \377 and 'a' becomes \141.
    for (uint32_t k = 0; k < bytes->length; ++k)
    {
        std::snprintf(octal, sizeof(octal), "\\%03o", bytes->Items()[k]);
        out += octal;
    }
    out += '"';
}

// Builds the input for protoc --encode from the members themselves, without going through the
// writer under test. Members at their default give no line, so protoc is told to write just what
// the writer is expected to write.
template <class M>
void ToText(M* message, std::string& out)
{
    ForEachFieldOf<M>(
        [&]<class F>()
        {
            using K = typename F::Kind;
            const auto& value = message->*F::kMember;
            std::string name = F::kName;
            if constexpr (std::is_same_v<K, Bool>)
            {
                if (value)
                    out += name + ": true\n";
            }
            else if constexpr (KindTraits<K>::isEnum)
            {
                // The comparison is with the declared default, not with zero: a net_type of
                // NETWORK_TYPE_WIFI, whose number is -1, is left out although it is not zero.
                if (value != K::kDefault)
                    out += name + ": " + EnumMemberName(value) + "\n";
            }
            else if constexpr (IsBytesKind<K>)
            {
                // Null means absent. An empty byte string still gives a line with an empty pair of
                // quotes.
                if (value != nullptr)
                {
                    out += name + ": ";
                    AppendText(out, value);
                    out += "\n";
                }
            }
            else if constexpr (KindTraits<K>::isMessage)
            {
                if (value != nullptr)
                {
                    out += name + " {\n";
                    ToText(value, out);
                    out += "}\n";
                }
            }
            else if constexpr (std::is_same_v<K, RepeatedBytes>)
            {
                // The loop runs to the list's size, not to the length of the array behind it,
                // which may have spare room.
                for (int32_t k = 0; k < value->size; ++k)
                {
                    out += name + ": ";
                    AppendText(out, value->items->Items()[k]);
                    out += "\n";
                }
            }
            else if constexpr (KindTraits<K>::isRepeatedMessage)
            {
                for (int32_t k = 0; k < value->size; ++k)
                {
                    out += name + " {\n";
                    ToText(value->items->Items()[k], out);
                    out += "}\n";
                }
            }
            else if constexpr (IsRepeated<K>)
            {
                // Byte strings and messages were taken by the branches above, so the items left
                // here are numbers that to_string accepts. Zeros are printed too, unlike the
                // single number below.
                for (int32_t k = 0; k < value->size; ++k)
                    out += name + ": " + std::to_string(value->items->Items()[k]) + "\n";
            }
            else
            {
                if (value != 0)
                    out += name + ": " + std::to_string(value) + "\n";
            }
        });
}

// The length is passed along because the bytes may contain zeros, at which a plain C string would
// end.
std::string WrittenBytes(tressel::Object* value)
{
    ByteArray* bytes = PushSerializer::ToBytes(value);
    return std::string(reinterpret_cast<const char*>(bytes->Items()), bytes->length);
}
} // namespace

TEST_F(OracleTest, EveryMessageMatchesProtocEncode)
{
    // The count shows that the loop really compared something. A failing ASSERT inside the lambda
    // leaves only the lambda, so the loop over types could go on with the next one, but the total
    // then falls short.
    int compared = 0;
    ForEachKeyType(
        [&]<class T>(int32_t)
        {
            // protoc --encode takes a message type, so the enumerations among the keys are passed
            // over. That leaves 44 of the 50 keys, with five variants each.
            if constexpr (!std::is_enum_v<T>)
            {
                for (int variant = 0; variant < 5; ++variant)
                {
                    T* message = T::New();
                    Fill(message, variant, 0);
                    std::string text;
                    ToText(message, text);
                    std::string expected;
                    std::string command = Quote(PUSH_PROTOC) + " --proto_path=" + Quote(kSchemaDir) +
                                          " --encode=push_interface." + Schema<T>::kName + " " + Quote(kSchema);
                    ASSERT_EQ(RunCommand(command, text, expected), 0) << Schema<T>::kName << "\n" << text;
                    std::string ours = WrittenBytes(message);
                    // Compared as hex so that a mismatch prints readably; the message text follows
                    // to show which members were set.
                    EXPECT_EQ(ToHex(ByteList(ours.begin(), ours.end())), ToHex(ByteList(expected.begin(), expected.end())))
                        << Schema<T>::kName << " variant " << variant << "\n"
                        << text;
                    // What we write, protoc can take apart.
                    std::string raw;
                    // Only the exit status counts here. Without a schema, protoc checks that the
                    // bytes are well-formed, not what they mean.
                    EXPECT_EQ(RunCommand(Quote(PUSH_PROTOC) + " --decode_raw", ours, raw), 0)
                        << Schema<T>::kName << " variant " << variant;
                    // And it reads back to the same bytes.
                    T* read = static_cast<T*>(
                        PushSerializer::FromBytes(PushSerializer::GetKey(tressel::ClassOf<T>()),
                                                  reinterpret_cast<const uint8_t*>(ours.data()), ours.size()));
                    // Comparing the bytes written again, and not the objects, avoids a
                    // member-by-member comparison for each type.
                    EXPECT_EQ(WrittenBytes(read), ours) << Schema<T>::kName;
                    ++compared;
                }
            }
        });
    EXPECT_EQ(compared, 44 * 5);
}

// Python writes random messages as lines of type name and hex, this side reads each one and writes
// it again in the same form, and the script then compares the two files.
TEST_F(OracleTest, PythonMessagesReadBackEqual)
{
    std::string generated = TempPath("python.txt");
    std::string rewritten = TempPath("rewritten.txt");
    // The shell applies the leading PYTHONPATH assignment to this one command, so the generated
    // module is found without changing the environment of the test process.
    std::string env = "PYTHONPATH=" + Quote(PUSH_GENERATED_DIR) + " " + Quote(PUSH_PYTHON) + " " + Quote(kScript);
    std::string output;
    ASSERT_EQ(RunCommand(env + " generate 25 20261217 " + Quote(generated), "", output), 0)
        << "Python's protobuf (python3-protobuf) and the module made by protoc are needed: " << output;

    std::ifstream in(generated);
    std::ofstream out(rewritten);
    std::string name, hex;
    int lines = 0;
    while (in >> name)
    {
        // getline, not >>, because a message with nothing set has no hex at all: >> would skip the
        // line end and take the next type name as data. The space left in front of the hex is
        // dropped by FromHex.
        std::getline(in, hex);
        ByteList bytes = FromHex(hex);
        int32_t key = KeyOfTypeName(name.c_str());
        ASSERT_GE(key, 0) << name;
        tressel::Object* read = PushSerializer::FromBytes(key, bytes.data(), bytes.size());
        out << name << " " << WriteHex(read) << "\n";
        ++lines;
    }
    // Closing flushes the file, which the compare command below opens from another process.
    out.close();
    // 25 messages for each of the 44 message types, 1100 lines; a generator that stopped early
    // would otherwise go unnoticed.
    EXPECT_EQ(lines, 44 * 25);
    EXPECT_EQ(RunCommand(env + " compare " + Quote(generated) + " " + Quote(rewritten), "", output), 0) << output;
    std::remove(generated.c_str());
    std::remove(rewritten.c_str());
}

// Where this reader parts from a standard one on purpose: the same input through
// Python's protobuf and through PushSerializer.
TEST_F(OracleTest, IntendedDifferencesFromAStandardReader)
{
    struct Case
    {
        const char* what;
        const char* type;
        const char* input;
        const char* python; // reserialised hex
        const char* ours;   // rewritten hex, or the exception class
    };
    // In the first case 3a is field 7 with a length: "a" and then "b" arrive, Python keeps "b",
    // and this reader joins them to "ab" (3a026162). In 300b, field 6 holds 11, which is no
    // NET_TYPE member. The varint 80 80 80 80 10 is 2^32, whose low 32 bits are zero, hence
    // Python's 0800 and 2800. In the last case 5001 is the unknown field 10, put after field 1 on
    // writing.
    const Case cases[] = {
        {"bytes twice: joined, not replaced", "CmdBase", "3a01613a0162", "3a0162", "3a026162"},
        {"unknown enumeration number: an error, not an unknown field", "ClientLoginReq", "300b", "300b",
         "Tressel.Protobuf.ProtoException"},
        {"bool 2: an error, not true", "ActCondInfo", "0802", "0801", "Tressel.Protobuf.ProtoException"},
        {"int32 out of range: an error, not truncated", "IDIPCMDReq", "088080808010", "0800",
         "System.OverflowException"},
        {"uint32 out of range: an error, not truncated", "ActInfo", "288080808010", "2800",
         "System.OverflowException"},
        {"unknown fields move behind the known ones (as in Python)", "CmdBase", "50010801", "08015001", "08015001"},
    };
    // All inputs go into one file so that Python starts just once; its answers are read back below
    // in the order of the cases.
    std::string inputs;
    for (const Case& c : cases)
        inputs += std::string(c.type) + " " + c.input + "\n";
    std::string path = TempPath("differences.txt");
    WriteFile(path, inputs);
    std::string output;
    std::string env = "PYTHONPATH=" + Quote(PUSH_GENERATED_DIR) + " " + Quote(PUSH_PYTHON) + " " + Quote(kScript);
    ASSERT_EQ(RunCommand(env + " parse " + Quote(path), "", output), 0) << output;
    std::istringstream python(output);
    for (const Case& c : cases)
    {
        std::string status, hex;
        python >> status;
        // The hex is read only after "ok". With another status it stays empty, and the comparison
        // below reports the status.
        if (status == "ok")
            python >> hex;
        EXPECT_EQ(status + " " + hex, std::string("ok ") + c.python) << c.what;

        std::string ours;
        Raised raised = RaisedBy([&] { ours = WriteHex(ReadHex(c.type, c.input)); });
        // One expected string serves both outcomes: the class name when the call raised, the
        // rewritten hex when it did not.
        EXPECT_EQ(raised.klass ? raised.className() : ours, c.ours) << c.what;
    }
    std::remove(path.c_str());
}
