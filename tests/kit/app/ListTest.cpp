// BList: order, bounds and ownership (it never touches the items).
#include <List.h>

#include <gtest/gtest.h>

namespace {
// Supplies four distinct addresses for the lists to hold; the tests compare these pointers and do
// not read the integers.
int a, b, c, d;
}  // namespace

TEST(List, AddItemAppendsInOrder)
{
    // The argument 2 is no limit: four items must still fit.
    BList list(2);
    for (int* item : { &a, &b, &c, &d })
        EXPECT_TRUE(list.AddItem(item));
    ASSERT_EQ(list.CountItems(), 4);
    EXPECT_EQ(list.ItemAt(0), &a);
    EXPECT_EQ(list.ItemAt(3), &d);
    EXPECT_EQ(list.IndexOf(&c), 2);
}

TEST(List, OutOfRangeIsHarmless)
{
    BList list;
    list.AddItem(&a);
    for (int32 index : { -1, 1, 1000 }) {
        EXPECT_EQ(list.ItemAt(index), nullptr) << index;
        EXPECT_EQ(list.RemoveItem(index), nullptr) << index;
    }
    // With one item in the list, index 2 would leave a gap, so the insert is refused and the count
    // stays 1.
    EXPECT_FALSE(list.AddItem(&b, 2));
    EXPECT_FALSE(list.AddItem(&b, -1));
    EXPECT_EQ(list.IndexOf(&b), -1);
    EXPECT_EQ(list.CountItems(), 1);
}

TEST(List, InsertRemoveAndAddList)
{
    BList list;
    list.AddItem(&a);
    list.AddItem(&c);
    EXPECT_TRUE(list.AddItem(&b, 1));
    BList other;
    other.AddItem(&d);
    // Appends after the existing item, giving d, a, b, c.
    other.AddList(&list);
    ASSERT_EQ(other.CountItems(), 4);
    EXPECT_EQ(other.ItemAt(1), &a);
    EXPECT_EQ(other.ItemAt(2), &b);
    EXPECT_TRUE(other.RemoveItem(static_cast<void*>(&a)));
    EXPECT_FALSE(other.HasItem(&a));
    EXPECT_EQ(list.CountItems(), 3);  // the source list is left as it was
    // Appending a list to itself must copy just the three items it had at the start, giving six,
    // and not chase its own growing end.
    list.AddList(&list);
    EXPECT_EQ(list.CountItems(), 6);
    list.MakeEmpty();
    EXPECT_TRUE(list.IsEmpty());
}
