// A message keeps the storage of what it held when it is emptied or decoded
// into again; what it holds next must never show any of the old content.
// And what a decoded message costs in memory is known, so queues can be
// bounded by it.
#include <Message.h>
#include <PackedFields.h>
#include <ProcessProbes.h>

#include "internal/MessageImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Shape {
    const char* name;
    std::function<void(BMessage&)> build;
};

// Shapes of different sizes and field orders, so a reused message meets
// more fields, fewer fields, other types under a kept name and longer and
// shorter strings than it held before.
const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        { "title request",
            [](BMessage& m) {
                m.what = B_GET_PROPERTY;
                m.AddSpecifier("Entry", 41);
                m.AddSpecifier("Playlist");
            } },
        { "title reply",
            [](BMessage& m) {
                m.what = B_REPLY;
                m.AddString("title", "A title long enough to need a buffer of its own");
            } },
        { "count reply",
            [](BMessage& m) {
                m.what = B_REPLY;
                m.AddInt32("result", 16384);
            } },
        { "empty", [](BMessage& m) { m.what = FourCC("empt"); } },
        { "many kinds",
            [](BMessage& m) {
                m.what = FourCC("kind");
                m.AddInt32("title", 7);  // a kept field's name with another type
                m.AddString("result", "x");
                m.AddString("result", "");
                m.AddString("result", std::string(5000, 'y'));
                m.AddBool("b", true);
                m.AddDouble("d", 0.5);
                BMessage inner(FourCC("innr"));
                inner.AddString("deep", "value");
                m.AddMessage("nested", &inner);
                m.AddSpecifier("One");
                m.AddSpecifier("Two", 2);
                m.AddSpecifier("Three");
                m.PopSpecifier();
            } },
        { "a list of strings",
            [](BMessage& m) {
                m.what = FourCC("list");
                m.AddInt32("first", 1);
                m.AddString("list", "a longer first value");
                m.AddString("list", "b");
                m.AddString("list", "cc");
            } },
        { "twelve fields",
            [](BMessage& m) {
                m.what = FourCC("twlv");
                for (int i = 0; i < 12; i++)
                    m.AddInt64(("f" + std::to_string(i)).c_str(), i);
            } },
    };
    return shapes;
}

std::string Fresh(const Shape& shape)
{
    BMessage message;
    shape.build(message);
    return message.Flatten();
}

// Every shape after every other one, both ways round.
std::vector<std::pair<size_t, size_t>> Pairs()
{
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t a = 0; a < Shapes().size(); a++)
        for (size_t b = 0; b < Shapes().size(); b++)
            pairs.emplace_back(a, b);
    return pairs;
}

}  // namespace

TEST(MessageReuse, DecodedIntoAgainMatchesAFreshDecode)
{
    for (const auto& [before, after] : Pairs()) {
        const Shape& first = Shapes()[before];
        const Shape& second = Shapes()[after];
        const std::string firstFlat = Fresh(first);
        const std::string secondFlat = Fresh(second);
        BMessage reused;
        ASSERT_EQ(reused.Unflatten(firstFlat.data(), ssize_t(firstFlat.size())), B_OK);
        ASSERT_EQ(reused.Unflatten(secondFlat.data(), ssize_t(secondFlat.size())), B_OK);
        EXPECT_EQ(reused.Flatten(), secondFlat) << first.name << ", then " << second.name;
        // A refused frame leaves it empty, not half the old content.
        ASSERT_EQ(reused.Unflatten(firstFlat.data(), ssize_t(firstFlat.size()) - 1), B_BAD_DATA);
        EXPECT_TRUE(reused.IsEmpty());
        EXPECT_EQ(reused.CountNames(), 0);
    }
}

TEST(MessageReuse, RebuiltAfterMakeEmptyMatchesAFreshBuild)
{
    for (const auto& [before, after] : Pairs()) {
        const Shape& first = Shapes()[before];
        const Shape& second = Shapes()[after];
        BMessage reused;
        first.build(reused);
        reused.RemoveName("result");
        reused.MakeEmpty();
        second.build(reused);
        EXPECT_EQ(reused.Flatten(), Fresh(second)) << first.name << ", then " << second.name;
        BMessage copy;
        second.build(copy);
        copy = reused;  // a copy into a message that held the same shape
        EXPECT_EQ(copy.Flatten(), Fresh(second)) << first.name << ", then " << second.name;
    }
}

TEST(MessageReuse, TextAddedFromItsOwnFieldSurvivesTheFieldGrowing)
{
    BMessage message;
    const std::string first(100, 'a');
    message.AddString("t", first);
    for (int i = 0; i < 50; i++) {
        const char* earlier = nullptr;
        ASSERT_EQ(message.FindString("t", i, &earlier), B_OK);
        ASSERT_EQ(message.AddString("t", earlier), B_OK);  // may move the field's buffer
    }
    for (int i = 0; i <= 50; i++) {
        const char* text = nullptr;
        ASSERT_EQ(message.FindString("t", i, &text), B_OK);
        EXPECT_EQ(text, first) << i;
    }
}

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Largest frames a peer may send, each packed so it decodes to as much as
// it can: empty strings, tiny fields, empty nested messages.
std::string EmptyStrings()
{
    BMessage message(FourCC("strs"));
    for (int i = 0; i < 262133; i++)
        message.AddString("s", "");
    return message.Flatten();
}

std::string TinyFields()
{
    const uint32 count = ((1u << 20) - 32) / testsupport::kTinyFieldSize;
    BMessage header(FourCC("flds"));
    std::string out = header.Flatten();
    out[12] = char(count);
    out[13] = char(count >> 8);
    out[14] = char(count >> 16);
    testsupport::PutTinyFields(out, count);
    return out;
}

std::string EmptyMessages()
{
    BMessage message(FourCC("msgs")), empty;
    for (int i = 0; i < 20000; i++)
        message.AddMessage("m", &empty);
    return message.Flatten();
}

std::string OneLongString()
{
    BMessage message(FourCC("long"));
    message.AddString("s", std::string(1000000, 'x'));
    return message.Flatten();
}

}  // namespace

TEST(MessageCost, FollowsWhatTheHeapHolds)
{
    if (!QUORVANT_OWN_ALLOCATOR)
        GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
    const std::vector<std::pair<const char*, std::string>> frames = {
        { "empty strings", EmptyStrings() },
        { "tiny fields", TinyFields() },
        { "empty messages", EmptyMessages() },
        { "one long string", OneLongString() },
    };
    for (const auto& [name, flat] : frames) {
        const size_t before = HeapInUse();
        auto decoded = std::make_unique<BMessage>();
        ASSERT_EQ(decoded->Unflatten(flat.data(), ssize_t(flat.size())), B_OK) << name;
        const size_t held = HeapInUse() - before;
        const size_t cost = kit::MessageCost(*decoded);
        EXPECT_GE(cost, held * 8 / 10) << name << ": " << held << " bytes held";
        EXPECT_LE(cost, held * 12 / 10) << name << ": " << held << " bytes held";

        const size_t beforeCopy = HeapInUse();
        auto copy = std::make_unique<BMessage>(*decoded);
        const size_t copyHeld = HeapInUse() - beforeCopy;
        const size_t copyCost = kit::MessageCost(*copy);
        EXPECT_GE(copyCost, copyHeld * 8 / 10) << name << " (copy): " << copyHeld << " bytes held";
        EXPECT_LE(copyCost, copyHeld * 12 / 10) << name << " (copy): " << copyHeld << " bytes held";
    }
}

TEST(MessageCost, ManyEmptyStringsStayCompact)
{
    const std::string flat = EmptyStrings();
    BMessage decoded;
    ASSERT_EQ(decoded.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
    // Five bytes a value (its NUL and where it starts) against four on the wire.
    EXPECT_LE(kit::MessageCost(decoded), flat.size() * 3 / 2);
}
