/*
 * Checks the phrase getRelativeBuildDate makes from a date text, a time text and a current time in
 * milliseconds. ScopedTimeZone fixes the local zone for one test, and localMs turns wall-clock
 * times of that zone into the milliseconds passed in. The zone therefore has to be set before
 * localMs is called. A table covers the wording by distance, and the single tests cover midnight,
 * clock changes and texts that do not parse.
 */
#include "ServicesTestSupport.h"
#include "infobar/BuildDate.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
constexpr juce::int64 second = 1000;
constexpr juce::int64 minute = 60 * second;
constexpr juce::int64 hour = 60 * minute;
constexpr juce::int64 day = 24 * hour;

// Central European time: daylight saving from the last Sunday of March to the last of October.
constexpr const char* zoneWithDaylightSaving = "CET-1CEST,M3.5.0,M10.5.0/3";

// Runs a test in one time zone; the C library re-reads TZ only when told to.
class ScopedTimeZone
{
public:
    // `variable` is initialised before the body runs, so tzset() already reads the new zone.
    explicit ScopedTimeZone (const char* zone) : variable ("TZ", std::string (zone)) { tzset(); }

private:
    // A destructor body of ScopedTimeZone would run before its members are destroyed, so tzset()
    // there would still read the test's zone. As the first member, this one is destroyed last.
    struct RereadZoneOnExit
    {
        ~RereadZoneOnExit() { tzset(); }
    };

    RereadZoneOnExit rereadOnExit; // destroyed after `variable` has put TZ back
    ServicesTestSupport::ScopedEnvironmentVariable variable;
};

// A local wall-clock time of the current zone, in milliseconds since 1970.
juce::int64 localMs (int year, int month, int dayOfMonth, int hours, int minutes, int seconds)
{
    std::tm fields {};
    // tm counts years from 1900 and months from 0: November 2026 becomes 126 and 10.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = dayOfMonth;
    fields.tm_hour = hours;
    fields.tm_min = minutes;
    fields.tm_sec = seconds;
    // A negative value lets mktime work out whether daylight saving applies at that date; 0 would
    // put summer times an hour off.
    fields.tm_isdst = -1;
    return static_cast<juce::int64> (std::mktime (&fields)) * 1000;
}

struct RelativeCase
{
    // Added to the build time to get the current time, so a negative value puts the build in the
    // future.
    juce::int64 sinceBuild;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints its text for a case instead of the
// raw bytes.
void PrintTo (const RelativeCase& c, std::ostream* os) { *os << c.sinceBuild << " ms after the build"; }

class RelativeBuildDate : public testing::TestWithParam<std::tuple<const char*, RelativeCase>>
{
};

TEST_P (RelativeBuildDate, NamesTheDistanceFromTheBuildInLocalTime)
{
    const auto [zone, c] = GetParam();
    const ScopedTimeZone timeZone (zone);
    // Has to follow `timeZone`: 04:16:54 in Central Europe is an hour earlier in absolute time
    // than in UTC.
    const auto build = localMs (2026, 11, 19, 4, 16, 54);
    EXPECT_EQ (getRelativeBuildDate ("Nov 19 2026", "04:16:54", build + c.sinceBuild), c.expected);
}

// Combine runs the 17 rows in both zones, 34 tests in all. The rows sit on both sides of the
// changes in wording: 119 s is still a minute and 120 s is two, -500 ms still reads as past and
// -1500 ms as future, and day names reach five days back but only one ahead.
INSTANTIATE_TEST_SUITE_P (Table, RelativeBuildDate, testing::Combine (
    testing::Values ("UTC0", zoneWithDaylightSaving),
    testing::Values (
        RelativeCase { 30 * second, "Today - a few seconds ago" },
        RelativeCase { 45 * second, "Today - a minute ago" },
        RelativeCase { 119 * second, "Today - a minute ago" },
        RelativeCase { 120 * second, "Today - 2 minutes ago" },
        RelativeCase { 59 * minute + 59 * second, "Today - 59 minutes ago" },
        RelativeCase { hour, "Today - an hour ago at 4:16am" },
        RelativeCase { 3 * hour, "Today - 3 hours ago at 4:16am" },
        RelativeCase { -500, "Today - a few seconds ago" },
        RelativeCase { -1500, "Today - in a few seconds" },
        RelativeCase { -3 * minute, "Today - in 3 minutes" },
        RelativeCase { day, "Yesterday - at 4:16am" },
        RelativeCase { 2 * day, "Two Days Ago - at 4:16am" },
        RelativeCase { 5 * day, "Five Days Ago - at 4:16am" },
        RelativeCase { 6 * day, "Nov 19, 2026" },
        RelativeCase { -day, "Tomorrow - at 4:16am" },
        RelativeCase { -2 * day, "Nov 19, 2026" },
        RelativeCase { 400 * day, "Nov 19, 2026" })));

TEST (RelativeBuildDateInUtc, BuildTextsAreTheCompilersForms)
{
    const ScopedTimeZone utc ("UTC0");
    // Pins localMs to a fixed UTC instant, as the expectations in the other tests rest on it.
    EXPECT_EQ (localMs (2026, 11, 19, 4, 16, 54), juce::int64 { 1795061814 } * 1000) << "the test's own clock";

    EXPECT_EQ (getRelativeBuildDate ("Nov  5 2026", "04:16:54", localMs (2026, 11, 5, 6, 0, 0)),
               "Today - an hour ago at 4:16am")
        << "a single-digit day keeps the compiler's two blanks";

    EXPECT_EQ (juce::String (buildDateText).length(), 11);
    EXPECT_TRUE (juce::String (buildTimeText).matchesWildcard ("??:??:??", false));
    // The answer depends on when the test runs, so only "Unknown" can be ruled out.
    EXPECT_NE (getRelativeBuildDate(), "Unknown") << "this build's own texts parse";
}

TEST (RelativeBuildDateInUtc, AcrossMidnightTheCalendarDayCounts)
{
    const ScopedTimeZone utc ("UTC0");
    EXPECT_EQ (getRelativeBuildDate ("Nov 19 2026", "23:59:58", localMs (2026, 11, 20, 0, 0, 1)), "Yesterday - at 11:59pm");
    // Only 47 h 55 min pass, which is one full 24-hour span, yet the date moves on by two.
    EXPECT_EQ (getRelativeBuildDate ("Nov 19 2026", "00:05:00", localMs (2026, 11, 21, 0, 0, 0)), "Two Days Ago - at 12:05am");
    EXPECT_EQ (getRelativeBuildDate ("Nov 19 2026", "12:30:00", localMs (2026, 11, 20, 0, 0, 0)), "Yesterday - at 12:30pm");
    EXPECT_EQ (getRelativeBuildDate ("Nov 19 2026", "13:07:00", localMs (2026, 11, 20, 0, 0, 0)), "Yesterday - at 1:07pm");
}

TEST (RelativeBuildDateWithDaylightSaving, ShortAndLongDaysCountAsOneDay)
{
    const ScopedTimeZone zone (zoneWithDaylightSaving);
    // 29 March 2026 has 23 hours, 25 October 2026 has 25.
    EXPECT_EQ (getRelativeBuildDate ("Mar 29 2026", "00:30:00", localMs (2026, 3, 30, 0, 10, 0)), "Yesterday - at 12:30am");
    // The extra hour makes this 48 h 29 min, so dividing by 24 hours would give two days where the
    // calendar has one.
    EXPECT_EQ (getRelativeBuildDate ("Oct 25 2026", "00:30:00", localMs (2026, 10, 26, 23, 59, 0)), "Yesterday - at 12:30am");
    EXPECT_EQ (getRelativeBuildDate ("Mar 28 2026", "22:00:00", localMs (2026, 4, 2, 23, 0, 0)), "Five Days Ago - at 10:00pm");
}

TEST (RelativeBuildDateInUtc, TextsOtherThanTheCompilersAreUnknown)
{
    // In UTC the text "Jan 1 1970 00:00:00" below is exactly 0 ms; in another zone it would miss
    // that edge.
    const ScopedTimeZone utc ("UTC0");
    const auto now = localMs (2026, 11, 19, 5, 0, 0);
    // "anF" straddles Jan and Feb, so it would be found by a plain search through the month names
    // written in one string.
    for (const auto& [date, time] : { std::pair { "Foo 19 2026", "04:16:54" }, { "Novem 19 2026", "04:16:54" },
                                      { "nov 19 2026", "04:16:54" }, { "anF 19 2026", "04:16:54" },
                                      { "Nov 19", "04:16:54" }, { "Nov 19 2026 x", "04:16:54" },
                                      { "Nov 19 2026", "04:16" }, { "Nov 19 2026", "04:16:54:00" },
                                      { "Nov 19 2026", "" }, { "", "" },
                                      { "Jan  1 1970", "00:00:00" },                   // the epoch itself
                                      { "Dec 99999999999 99999999999", "04:16:54" } }) // beyond any calendar
        EXPECT_EQ (getRelativeBuildDate (date, time, now), "Unknown") << date << " " << time;

    EXPECT_EQ (getRelativeBuildDate ("  Nov   19  2026 ", "04:16:54", now), "Today - 43 minutes ago")
        << "blanks around the pieces are dropped";
    // Read as 04:00:54, the build lies 59 min 6 s before `now`.
    EXPECT_EQ (getRelativeBuildDate ("Nov 19 2026", "04::54", now), "Today - 59 minutes ago")
        << "an empty time piece reads as 0";
}
} // namespace
