// BMessage fields and specifiers, without any transport.
#include <Message.h>

#include <gtest/gtest.h>

#include <string>

// Adds to the seven fields in turn rather than filling one at a time, so each grows while the
// others already hold values, and an index must still find its own value.
TEST(Message, EveryTypeKeepsSeveralValuesInOrder)
{
    BMessage message(FourCC("test"));
    for (int32 i = 0; i < 3; i++) {
        ASSERT_EQ(message.AddInt32("i32", i - 1), B_OK);
        // 2^40 does not fit in 32 bits, so a value cut short on the way would be noticed.
        ASSERT_EQ(message.AddInt64("i64", (int64(1) << 40) + i), B_OK);
        ASSERT_EQ(message.AddBool("bool", i == 1), B_OK);
        // The values 0, 0.5 and 1 are exact in binary, which makes the plain equality check below
        // sound.
        ASSERT_EQ(message.AddFloat("float", 0.5f * float(i)), B_OK);
        ASSERT_EQ(message.AddDouble("double", 1e100 * i), B_OK);
        ASSERT_EQ(message.AddString("string", "s" + std::to_string(i)), B_OK);
        BMessage nested(uint32(100 + i));
        ASSERT_EQ(message.AddMessage("message", &nested), B_OK);
    }
    for (int32 i = 0; i < 3; i++) {
        int32 i32 = 0;
        int64 i64 = 0;
        bool flag = false;
        float f = 0;
        double d = 0;
        const char* text = nullptr;
        BMessage nested;
        EXPECT_EQ(message.FindInt32("i32", i, &i32), B_OK);
        EXPECT_EQ(i32, i - 1);
        EXPECT_EQ(message.FindInt64("i64", i, &i64), B_OK);
        EXPECT_EQ(i64, (int64(1) << 40) + i);
        EXPECT_EQ(message.FindBool("bool", i, &flag), B_OK);
        EXPECT_EQ(flag, i == 1);
        EXPECT_EQ(message.FindFloat("float", i, &f), B_OK);
        EXPECT_EQ(f, 0.5f * float(i));
        EXPECT_EQ(message.FindDouble("double", i, &d), B_OK);
        EXPECT_EQ(d, 1e100 * i);
        EXPECT_EQ(message.FindString("string", i, &text), B_OK);
        EXPECT_STREQ(text, ("s" + std::to_string(i)).c_str());
        EXPECT_EQ(message.FindMessage("message", i, &nested), B_OK);
        EXPECT_EQ(nested.what, uint32(100 + i));
    }
    type_code type = 0;
    int32 count = 0;
    EXPECT_EQ(message.GetInfo("string", &type, &count), B_OK);
    EXPECT_EQ(type, B_STRING_TYPE);
    EXPECT_EQ(count, 3);
    // Names are counted, not values: 21 values were added under seven names.
    EXPECT_EQ(message.CountNames(), 7);
}

TEST(Message, FindReportsWhyItFailed)
{
    BMessage message;
    message.AddInt32("n", 1);
    message.AddString("s", "x");
    // The message holds one int32 under "n" and one string under "s". So "n" exists with the wrong
    // type, while indexes 1 and -1 lie just past either end of "s". A null name is answered as an
    // unknown one.
    struct Case {
        const char* name;
        int32 index;
        status_t expected;
    } cases[] = {
        { "missing", 0, B_NAME_NOT_FOUND },
        { "n", 0, B_BAD_TYPE },
        { "s", 1, B_BAD_INDEX },
        { "s", -1, B_BAD_INDEX },
        { nullptr, 0, B_NAME_NOT_FOUND },
    };
    for (const Case& c : cases) {
        // Set to something other than null, so a failing FindString that left the pointer alone
        // would be caught.
        const char* text = "untouched";
        EXPECT_EQ(message.FindString(c.name, c.index, &text), c.expected) << c.name;
        EXPECT_EQ(text, nullptr) << "FindString must null the text on failure";
    }
    // The first value added fixes a field's type, and a later add of another type is refused.
    EXPECT_EQ(message.AddString("n", "other type"), B_BAD_TYPE);
    EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddString("t", nullptr), B_BAD_VALUE);
    // The explicit length keeps the NUL inside the string. Text is handed out as a C string, so
    // what follows the NUL would be lost to readers.
    EXPECT_EQ(message.AddString("t", std::string("a\0b", 3)), B_BAD_VALUE);
}

TEST(Message, FoundTextStaysValidWhileTheFieldGrows)
{
    BMessage message;
    message.AddString("title", "first, long enough to live on the heap");
    const char* first = nullptr;
    ASSERT_EQ(message.FindString("title", &first), B_OK);
    // A hundred adds make the field grow many times while `first` is still held. Callers may rely
    // on found text outliving later adds, to this field or another.
    for (int i = 0; i < 100; i++)
        message.AddString("title", "more");
    message.AddInt32("other", 1);
    EXPECT_STREQ(first, "first, long enough to live on the heap");
}

TEST(Message, MakeEmptyKeepsWhatAndClearsTheRest)
{
    BMessage message(B_GET_PROPERTY);
    message.AddInt32("n", 1);
    message.AddSpecifier("Entry", 3);
    message.MakeEmpty();
    EXPECT_EQ(message.what, B_GET_PROPERTY);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_FALSE(message.HasSpecifiers());
    int32 index = 0;
    // A failed lookup also sets the position to -1, so the 0 put there beforehand cannot be
    // mistaken for a valid one.
    EXPECT_NE(message.GetCurrentSpecifier(&index), B_OK);
    EXPECT_EQ(index, -1);
    // Reused within a series of requests: a fresh stack, not the old one.
    message.AddSpecifier("Playlist");
    // A count of 2 would mean that the "Entry" specifier had survived MakeEmpty.
    EXPECT_EQ(message.CountSpecifiers(), 1);
}

TEST(Message, SpecifiersAreReadFromTheLastAddedBackwards)
{
    BMessage message(B_GET_PROPERTY);
    ASSERT_EQ(message.AddSpecifier("Entry", 42), B_OK);
    ASSERT_EQ(message.AddSpecifier("Playlist"), B_OK);
    ASSERT_EQ(message.CountSpecifiers(), 2);

    struct Expected {
        int32 position;
        int32 form;
        const char* property;
    } expected[] = { { 1, B_DIRECT_SPECIFIER, "Playlist" }, { 0, B_INDEX_SPECIFIER, "Entry" } };
    // Each turn reads the current specifier and then pops it, so the position goes from 1 to 0 and
    // the last pop leaves none.
    for (const Expected& step : expected) {
        // -5 is neither a valid position nor the -1 that reports failure, so a result left unset
        // shows up.
        int32 position = -5;
        int32 form = -5;
        const char* property = nullptr;
        BMessage specifier;
        ASSERT_EQ(message.GetCurrentSpecifier(&position, &specifier, &form, &property), B_OK);
        EXPECT_EQ(position, step.position);
        EXPECT_EQ(form, step.form);
        EXPECT_STREQ(property, step.property);
        // The index given to AddSpecifier travels as an int32 field named "index" inside the
        // specifier message.
        if (form == B_INDEX_SPECIFIER) {
            int32 index = 0;
            EXPECT_EQ(specifier.FindInt32("index", &index), B_OK);
            EXPECT_EQ(index, 42);
        }
        EXPECT_EQ(message.PopSpecifier(), B_OK);
    }
    int32 position = 0;
    // With the stack used up, reading fails with position -1, and popping once more is an error
    // rather than a silent success.
    EXPECT_EQ(message.GetCurrentSpecifier(&position), B_BAD_INDEX);
    EXPECT_EQ(position, -1);
    EXPECT_NE(message.PopSpecifier(), B_OK);
}

TEST(Message, CopiesAreIndependent)
{
    BMessage original(FourCC("orig"));
    original.AddString("s", "a");
    original.AddSpecifier("Entry", 1);
    BMessage copy(original);
    // Both changes are made to the copy after copying. If storage were shared, the original would
    // show two strings or have no current specifier.
    copy.AddString("s", "b");
    copy.PopSpecifier();
    int32 count = 0;
    original.GetInfo("s", nullptr, &count);
    EXPECT_EQ(count, 1);
    int32 position = -1;
    EXPECT_EQ(original.GetCurrentSpecifier(&position), B_OK);
    EXPECT_EQ(position, 0);
    // No messenger delivered this message, so no sender waits on it and a reply has nowhere to go.
    EXPECT_FALSE(copy.IsSourceWaiting());
    EXPECT_EQ(copy.SendReply(B_REPLY), B_BAD_REPLY);
}
