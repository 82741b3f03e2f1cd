// Encoding and decoding an online message of 100 activities (each with conditions and
// flows) by PushSerializer, against protoc's C++ code for the same schema on the same bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "game/push/PushSerializer.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "push_interface.pb.h"

namespace
{
namespace push = Game::push_interface;

// Builds one managed message of 100 activities, encodes it once with PushSerializer, and times
// that serializer and protoc's generated class on the result in both directions. Shared() creates
// the message and its bytes on first use, and the four benchmarks then work from them. protoc's
// message is filled by parsing our bytes and its output is compared with them, so a run also
// checks that the two implementations agree. All rates are counted in encoded bytes.
push::ByteArray* Text(const std::string& text)
{
    auto* bytes = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), int32_t(text.size()));
    for (size_t k = 0; k < text.size(); ++k)
        bytes->Items()[k] = uint8_t(text[k]);
    return bytes;
}

// Everything derives from k, so the message is the same on every run: k = 2 gives a qualified
// condition with values 6 and 102, named condition-2.
push::ActCondInfo* Condition(int k)
{
    auto* c = push::ActCondInfo::New();
    c->is_qualified = k % 2 == 0;
    c->cur_val = k * 3;
    c->obj_val = 100 + k;
    c->uint_name = Text("condition-" + std::to_string(k));
    return c;
}

push::OnlineMsgInfo* MakeMessage()
{
    auto* info = push::OnlineMsgInfo::New();
    info->open_id = Text("open-id-0123456789abcdef");
    // Set by hand to the number of activities the loop below adds; change the two together.
    info->act_num = 100;
    info->msg_timestamp = 1765900000;
    info->msg_control = push::ControlInfo::New();
    info->msg_control->polling_interval = 300;
    for (int a = 0; a < 100; ++a)
    {
        auto* act = push::ActInfo::New();
        act->app_id = Text("app-1001");
        act->act_id = Text("act-" + std::to_string(a));
        act->act_title = Text("A title for activity " + std::to_string(a));
        act->act_content = Text(std::string(120, 'c'));
        act->act_beg_time = 1765900000u + a;
        act->act_end_time = 1766900000u + a;
        act->act_url = Text("https://example.invalid/act/" + std::to_string(a));
        act->act_style = a % 4;
        act->pic_url = Text("https://example.invalid/pic/" + std::to_string(a) + ".png");
        act->pic_timestamp = 1765000000 + a;
        act->info_id = 900000 + a;
        act->status = 1;
        // Three conditions here and two in each of two flows make seven per activity, or 700 in
        // the whole message.
        for (int c = 0; c < 3; ++c)
            tressel::ListAdd(act->condition_info, Condition(c));
        for (int f = 0; f < 2; ++f)
        {
            auto* flow = push::ActFlowInfo::New();
            // Unique while an activity has at most ten flows: activity 7 gets 70 and 71.
            flow->flow_id = a * 10 + f;
            flow->can_get = 1;
            flow->flowname = Text("flow-" + std::to_string(f));
            for (int c = 0; c < 2; ++c)
                tressel::ListAdd(flow->condition_info, Condition(c + 5));
            for (int g = 0; g < 2; ++g)
            {
                auto* goods = push::GoodsInfo::New();
                goods->goodsid = 5000 + g;
                goods->goodcount = g + 1;
                // The first item, 5000 with count 1, goes to fromgoods and the second, 5001 with
                // count 2, to togoods, so both lists of each flow hold one entry.
                tressel::ListAdd(g == 0 ? flow->fromgoods : flow->togoods, goods);
            }
            tressel::ListAdd(act->flow_list, flow);
        }
        tressel::ListAdd(info->act_info, act);
    }
    return info;
}

// The message and its encoding, kept together so that encoders and decoders work on the same data.
struct Fixture
{
    push::OnlineMsgInfo* message;
    std::string bytes;

    Fixture()
    {
        push::RegisterPushMessages();
        tressel::Initialize("Push Bench");
        // Needs the runtime started above, and has to be complete before it is encoded, since
        // bytes is a snapshot that later changes to the message would not reach.
        message = MakeMessage();
        push::ByteArray* encoded = push::PushSerializer::ToBytes(message);
        bytes.assign(reinterpret_cast<const char*>(encoded->Items()), encoded->length);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void OursEncode(benchmark::State& state)
{
    Fixture& f = Shared();
    tressel::protobuf::ProtoWriter writer;
    for (auto _ : state)
    {
        // The writer is reused, so it is emptied first; otherwise each pass would append to the
        // one before.
        writer.Truncate(0);
        push::PushSerializer::Write(f.message, &writer);
        benchmark::DoNotOptimize(writer.Data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(OursEncode);

void OursDecode(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        // A reader advances as it is read, so each pass starts a new one at the first byte.
        tressel::protobuf::ProtoReader reader(reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size());
        benchmark::DoNotOptimize(push::PushSerializer::Read<push::OnlineMsgInfo>(nullptr, &reader));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(OursDecode);

void ProtocEncode(benchmark::State& state)
{
    Fixture& f = Shared();
    ::push_interface::OnlineMsgInfo message;
    // Parsing our bytes gives protoc's object the same content without filling its fields a second
    // time.
    if (!message.ParseFromString(f.bytes))
        state.SkipWithError("protoc's code did not parse our bytes");
    std::string out;
    for (auto _ : state)
    {
        out.clear();
        message.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
    // Stricter than a successful parse: field order and the treatment of default values must match
    // as well. It looks at the output of the last pass.
    if (out != f.bytes)
        state.SkipWithError("protoc's code wrote other bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(ProtocEncode);

void ProtocDecode(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        ::push_interface::OnlineMsgInfo message;
        // The message is new in each pass, so building and freeing its nested objects is part of
        // the time.
        benchmark::DoNotOptimize(message.ParseFromString(f.bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(ProtocDecode);
} // namespace
