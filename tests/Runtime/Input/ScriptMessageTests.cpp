// The records of the script message queue: deep copies, self-assignment and empty values
// (run under AddressSanitizer, a shared or freed buffer shows up as a fault).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Input/SendMessageQueue.h"

namespace
{
// The type and the matching member are set together; a reader picks the member by the type.
ScriptMessageValue Text(const char* text)
{
    ScriptMessageValue value;
    value.type = ScriptMessageValue::kString;
    value.text = ScriptMessageString(text);
    return value;
}

// The block is allocated at its final size and then filled by assignment. Items of an initializer
// list are const, so each one is deep-copied and the temporaries can die afterwards. Nested calls
// build the inner arrays first.
ScriptMessageValue ArrayOf(std::initializer_list<ScriptMessageValue> items)
{
    ScriptMessageValue value;
    value.type = ScriptMessageValue::kArray;
    value.elements = ScriptMessageValueArray(static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const ScriptMessageValue& item : items)
        value.elements[i++] = item;
    return value;
}
} // namespace

TEST(ScriptMessage, NestedArrayCopyIsIndependent)
{
    // The source lives on the heap so that it can be destroyed before the copy is read.
    auto source = std::make_unique<ScriptMessageValue>(ArrayOf({ArrayOf({Text("left"), Text("right")}), Text("tail")}));
    ScriptMessageValue copy(*source);
    // Nothing is shared: every buffer of the copy is its own.
    EXPECT_NE(copy.elements.GetElements(), source->elements.GetElements());
    EXPECT_NE(copy.elements[0].elements[0].text.GetChars(), source->elements[0].elements[0].text.GetChars());
    // Frees every buffer of the source, two levels deep. If the copy shared one, the reads below
    // would touch freed memory.
    source.reset();
    // The type and counts are asserted, not just expected, because the lines below index into the
    // arrays.
    ASSERT_EQ(copy.type, ScriptMessageValue::kArray);
    ASSERT_EQ(copy.elements.GetCount(), 2);
    ASSERT_EQ(copy.elements[0].elements.GetCount(), 2);
    EXPECT_STREQ(copy.elements[0].elements[0].text.c_str(), "left");
    EXPECT_STREQ(copy.elements[0].elements[1].text.c_str(), "right");
    EXPECT_EQ(copy.elements[0].elements[1].text.GetLength(), 5u);
    EXPECT_STREQ(copy.elements[1].text.c_str(), "tail");
}

TEST(ScriptMessage, EmptyTextsAndArraysOwnNothing)
{
    ScriptMessageString empty("");
    EXPECT_EQ(empty.GetLength(), 0u);
    // An empty text holds a null pointer, yet c_str() still gives a valid empty string. Code that
    // reads GetChars() has to allow for null.
    EXPECT_EQ(empty.GetChars(), nullptr);
    EXPECT_STREQ(empty.c_str(), "");
    ScriptMessageString copy(empty);
    EXPECT_EQ(copy.GetLength(), 0u);
    EXPECT_EQ(copy.GetChars(), nullptr);

    ScriptMessageValueArray none(0);
    EXPECT_EQ(none.GetElements(), nullptr);
    ScriptMessageValueArray noneCopy(none);
    EXPECT_EQ(noneCopy.GetCount(), 0);
    EXPECT_EQ(noneCopy.GetElements(), nullptr);

    // A new block holds default values until each element is assigned.
    ScriptMessageValueArray fresh(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fresh[i].type, ScriptMessageValue::kNone);
        EXPECT_EQ(fresh[i].text.GetChars(), nullptr);
        EXPECT_EQ(fresh[i].elements.GetCount(), 0);
    }
}

TEST(ScriptMessage, SelfAssignmentKeepsEverything)
{
    ScriptMessageString text("kept");
    const char* buffer = text.GetChars();
    text.Assign(text);
    // The same buffer must remain: releasing the old text before copying would destroy the source,
    // as both are one object.
    EXPECT_EQ(text.GetChars(), buffer);
    EXPECT_STREQ(text.c_str(), "kept");

    ScriptMessageValue array = ArrayOf({Text("a"), Text("b")});
    const ScriptMessageValue* block = array.elements.GetElements();
    array.elements.Assign(array.elements);
    // For an array, the same mistake would also destroy the elements, so the text of the second
    // one is read as well.
    EXPECT_EQ(array.elements.GetElements(), block);
    EXPECT_STREQ(array.elements[1].text.c_str(), "b");
}

TEST(ScriptMessage, AssigningThreeOverFiveLeavesThree)
{
    ScriptMessageValue five = ArrayOf({Text("1"), Text("2"), Text("3"), Text("4"), Text("5")});
    const ScriptMessageValue three = ArrayOf({Text("x"), Text("y"), Text("z")});
    // Assignment replaces the whole block. Overwriting in place would leave the count at 5, with
    // "4" and "5" behind the new items.
    five = three;
    ASSERT_EQ(five.elements.GetCount(), 3);
    EXPECT_STREQ(five.elements[0].text.c_str(), "x");
    EXPECT_STREQ(five.elements[2].text.c_str(), "z");
    EXPECT_NE(five.elements.GetElements(), three.elements.GetElements());
}

TEST(ScriptMessage, QueueIsMadeOnceAndAppendsDeepCopies)
{
    ScriptMessageQueue& queue = GetScriptMessageQueue();
    EXPECT_TRUE(HasScriptMessageQueue());
    EXPECT_EQ(&GetScriptMessageQueue(), &queue);
    // The queue is shared by the whole process, so anything left by an earlier test is delivered
    // first and the counts below start from 0.
    SendMessage(queue);
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    {
        // The inner scope destroys the message before delivery, so the queue has to own its texts
        // and its array.
        ScriptMessage message;
        message.objectPath = ScriptMessageString("Nobody/Here");
        message.method = ScriptMessageString("Hello");
        message.argument = ArrayOf({Text("deep")});
        queue.Append(message);
    }
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    // The appended copy outlives the original; delivery reports the missing object and empties.
    SendMessage(queue);
    EXPECT_EQ(queue.GetPendingCount(), 0u);
}
