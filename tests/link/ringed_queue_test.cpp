#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <new>
#include <ostream>

#include "base_cmd.h"
#include "ringed_queue.h"

namespace {

using CmdQueue = RingedQueueT<sBaseCmd, sBaseCmd*>;

struct Indices {
    std::int32_t Count;
    std::int32_t ReadIndex;
    std::int32_t WriteIndex;
};

Indices IndicesOf(const CmdQueue& queue)
{
    return {queue.Count.load(), queue.ReadIndex, queue.WriteIndex};
}

void PushComId(CmdQueue& queue, std::uint8_t comId)
{
    sBaseCmd* slot = queue.Push();
    ASSERT_NE(slot, nullptr);
    slot->ComID = comId;
}

TEST(RingedQueueTest, NewQueueHasFiveEmptySlots)
{
    CmdQueue queue;
    EXPECT_EQ(queue.Capacity, 5);
    EXPECT_EQ(queue.Count.load(), 0);
    ASSERT_NE(queue.Items, nullptr);
}

struct ResizeCase {
    std::int32_t Asked;
    std::int32_t Capacity;
};

// Names the row in test listings.
void PrintTo(const ResizeCase& row, std::ostream* out)
{
    *out << "Resize(" << row.Asked << ")";
}

class RingedQueueResizeTest : public ::testing::TestWithParam<ResizeCase> { };

TEST_P(RingedQueueResizeTest, ClampsEmptiesAndMakesEverySlot)
{
    CmdQueue queue;
    queue.Resize(64);
    PushComId(queue, 3);
    PushComId(queue, 3);

    queue.Resize(GetParam().Asked);

    ASSERT_EQ(queue.Capacity, GetParam().Capacity);
    EXPECT_EQ(queue.Count.load(), 0);
    EXPECT_EQ(queue.ReadIndex, 0);
    EXPECT_EQ(queue.WriteIndex, 0);
    for (std::int32_t i = 0; i < queue.Capacity; ++i) {
        ASSERT_EQ(queue.Items[i].Marker, sBaseCmd::kMarker) << "slot " << i;
        ASSERT_EQ(queue.Items[i].ComID, 0) << "slot " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RingedQueueResizeTest,
    ::testing::Values(ResizeCase{INT32_MIN, 5}, ResizeCase{-1, 5}, ResizeCase{0, 5}, ResizeCase{3, 5}, ResizeCase{5, 5},
        ResizeCase{6, 6}, ResizeCase{1024, 1024}, ResizeCase{20'000'000, 10'000'000}));

TEST(RingedQueueTest, ClampCapacityBounds)
{
    EXPECT_EQ(CmdQueue::ClampCapacity(10'000'000), 10'000'000);
    EXPECT_EQ(CmdQueue::ClampCapacity(10'000'001), 10'000'000);
    EXPECT_EQ(CmdQueue::ClampCapacity(INT32_MAX), 10'000'000);
}

TEST(RingedQueueTest, FullQueueDropsItsBacklogOnTheNextPush)
{
    CmdQueue queue;
    queue.Resize(1024);
    for (int i = 0; i < 1023; ++i)
        PushComId(queue, static_cast<std::uint8_t>(i));
    const Indices full = IndicesOf(queue);
    EXPECT_EQ(full.Count, 1023);
    EXPECT_EQ(full.WriteIndex, 1023);

    PushComId(queue, 0x77);

    const Indices after = IndicesOf(queue);
    EXPECT_EQ(after.Count, 1);
    EXPECT_EQ(after.ReadIndex, 0);
    EXPECT_EQ(after.WriteIndex, 1);
    const sBaseCmd* popped = queue.Pop();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->ComID, 0x77);
    EXPECT_EQ(queue.Count.load(), 0);
}

TEST(RingedQueueTest, AlternatingPushAndPopGoesRoundTheRing)
{
    CmdQueue queue;
    queue.Resize(1024);
    for (int i = 0; i < 1030; ++i) {
        const std::int32_t slot = i % 1024;
        ASSERT_EQ(queue.WriteIndex, slot);
        PushComId(queue, static_cast<std::uint8_t>(i));
        ASSERT_EQ(queue.WriteIndex, (slot + 1) % 1024);
        const sBaseCmd* popped = queue.Pop();
        ASSERT_EQ(popped, &queue.Items[slot]);
        ASSERT_EQ(popped->ComID, static_cast<std::uint8_t>(i));
        ASSERT_EQ(queue.ReadIndex, (slot + 1) % 1024);
    }
    EXPECT_EQ(queue.Count.load(), 0);
}

TEST(RingedQueueTest, PopOnEmptyQueueChangesNothing)
{
    CmdQueue queue;
    queue.Resize(8);
    PushComId(queue, 2);
    PushComId(queue, 2);
    queue.Pop();
    queue.Pop();
    const Indices before = IndicesOf(queue);

    const sBaseCmd* slot = queue.Pop();

    const Indices after = IndicesOf(queue);
    EXPECT_EQ(slot, &queue.Items[before.ReadIndex]);
    EXPECT_EQ(after.Count, before.Count);
    EXPECT_EQ(after.ReadIndex, before.ReadIndex);
    EXPECT_EQ(after.WriteIndex, before.WriteIndex);
}

TEST(RingedQueueTest, SlotsKeepTheirBytesThroughClearAndPop)
{
    CmdQueue queue;
    queue.Resize(8);
    sBaseCmd* first = queue.Push();
    ASSERT_NE(first, nullptr);
    first->ComID = kComSettings;
    (*first)[3] = 0xFB;
    queue.Pop();
    queue.Clear();

    // Handed out again, the slot still holds the settings command; only what
    // the new user writes changes.
    sBaseCmd* again = queue.Push();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again, first);
    again->ComID = kComStatus;
    EXPECT_EQ((*again)[3], 0xFB);
    EXPECT_EQ(again->Marker, sBaseCmd::kMarker);
}

// A record whose storage can never be had.
struct Unobtainable {
    std::uint8_t Byte = 0;
    static void* operator new[](std::size_t, const std::nothrow_t&) noexcept { return nullptr; }
    static void operator delete[](void* p) noexcept { ::operator delete[](p); }
};

TEST(RingedQueueTest, QueueWithoutStorageHandsOutNoSlots)
{
    RingedQueueT<Unobtainable, Unobtainable*> queue;
    queue.Resize(1024);

    EXPECT_EQ(queue.Items, nullptr);
    EXPECT_EQ(queue.Capacity, 0);
    EXPECT_EQ(queue.Push(), nullptr);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.Count.load(), 0);
}

} // namespace
