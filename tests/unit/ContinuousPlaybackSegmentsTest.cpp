/*
 * Checks the bookkeeping for a backlog of stretched audio, held as a ring of segments that each
 * pair output samples with the input time they came from and their ratio. Segments join at the
 * newest end and are consumed from the oldest, which is index 0. The totals have to match what is
 * left after every partial, whole or excessive consume.
 */
#include "engine/BacklogSegments.h"

#include <gtest/gtest.h>

TEST (BacklogSegments, PartlyConsumedSegmentGivesUpInputTimeInProportion)
{
    BacklogSegments segments;
    segments.add (1000, 500.0, 2.0f);
    segments.add (300, 200.0, 1.5f);
    // A quarter of the first segment goes, so its input time drops from 500 to 500 * 750 / 1000 =
    // 375.
    segments.consume (250);

    ASSERT_EQ (segments.count(), 2);
    EXPECT_EQ (segments[0].samples, 750);
    EXPECT_DOUBLE_EQ (segments[0].inputSamples, 375.0);
    EXPECT_EQ (segments.outputSamples(), 1050);
    EXPECT_DOUBLE_EQ (segments.inputSamples(), 575.0);

    segments.consume (900); // the whole first segment and half of the second
    ASSERT_EQ (segments.count(), 1);
    // Of the 900, 750 finish the first segment and 150 come off the second, leaving 200 * 150 /
    // 300 = 100 of input time.
    EXPECT_EQ (segments[0].samples, 150);
    EXPECT_DOUBLE_EQ (segments[0].inputSamples, 100.0);
    EXPECT_FLOAT_EQ (segments[0].ratio, 1.5f);

    // Consuming more than is held empties the ring, and the input sum returns to exactly zero with
    // no rounding residue.
    segments.consume (10000);
    EXPECT_EQ (segments.count(), 0);
    EXPECT_EQ (segments.outputSamples(), 0);
    EXPECT_EQ (segments.inputSamples(), 0.0);
}

TEST (BacklogSegments, EqualRatiosShareASegmentAndAFullRingMergesIntoTheNewest)
{
    BacklogSegments segments;
    segments.add (100, 50.0, 2.0f);
    segments.add (100, 50.0, 2.0f);
    EXPECT_EQ (segments.count(), 1);
    segments.clear();

    // 1025 changes of ratio: the ring fills at 1024 and the last change joins the newest.
    for (int i = 0; i < BacklogSegments::capacity + 1; ++i)
        segments.add (10 + i % 3, 5.0, i % 2 == 0 ? 2.0f : 1.5f);

    int64_t expectedSamples = 0;
    for (int i = 0; i < BacklogSegments::capacity + 1; ++i)
        expectedSamples += 10 + i % 3;
    EXPECT_EQ (segments.count(), BacklogSegments::capacity);
    EXPECT_EQ (segments.outputSamples(), expectedSamples);
    EXPECT_DOUBLE_EQ (segments.inputSamples(), 5.0 * (BacklogSegments::capacity + 1));

    const auto& newest = segments[BacklogSegments::capacity - 1];
    // Entries 1023 and 1024 share this slot: 10 + 11 = 21 samples.
    EXPECT_EQ (newest.samples, (10 + 1023 % 3) + (10 + 1024 % 3));
    EXPECT_DOUBLE_EQ (newest.inputSamples, 10.0);
    // The merged segment takes the ratio of the last change (1024 is even, so 2.0), not the 1.5 it
    // held before.
    EXPECT_FLOAT_EQ (newest.ratio, 2.0f);

    // Draining the full ring one oldest segment at a time keeps the sums exact.
    segments.consume (segments[0].samples);
    EXPECT_EQ (segments.count(), BacklogSegments::capacity - 1);
    EXPECT_DOUBLE_EQ (segments.inputSamples(), 5.0 * BacklogSegments::capacity);
    segments.consume (static_cast<int32_t> (segments.outputSamples()));
    EXPECT_EQ (segments.count(), 0);
    EXPECT_EQ (segments.inputSamples(), 0.0);
}
