/*
 * Turns the compiler's date and time texts into wording relative to the current time.
 * parseBuildInstant makes an instant of them, which is then reduced, like the current time, to its
 * local midnight. The distance between the two midnights picks the wording, so calendar days count
 * and not spans of 24 hours. A step that fails returns an empty optional, which ends in "Unknown"
 * or a plain date.
 */
#include "infobar/BuildDate.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>

// Both macros expand when this source file is compiled; a build that does not recompile it keeps
// the earlier texts.
const char* const buildDateText = __DATE__;
const char* const buildTimeText = __TIME__;

namespace
{
// Three letters per month without separators: position / 3 is the month from 0, and 3 * month is
// where its name starts.
constexpr const char* monthTable = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Leading blanks, an optional sign, then the leading digits; 0 without digits. Unlike atoi it
// saturates instead of overflowing, so an absurd number only makes the date unknown.
int parseLeadingInteger (const juce::String& piece)
{
    // Base 10 is explicit, so "08" is 8 and not a malformed octal number.
    const auto value = std::strtol (piece.toRawUTF8(), nullptr, 10);
    return static_cast<int> (juce::jlimit (static_cast<long> (INT_MIN), static_cast<long> (INT_MAX), value));
}

// `month` counts from 0. mktime normalises fields out of range, so day 32 of a month rolls into
// the next.
std::optional<std::time_t> localInstant (int year, int month, int day, int hours, int minutes, int seconds)
{
    std::tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month;
    fields.tm_mday = day;
    fields.tm_hour = hours;
    fields.tm_min = minutes;
    fields.tm_sec = seconds;
    fields.tm_isdst = -1; // whether daylight saving applies is the library's call

    const auto instant = std::mktime (&fields);
    // mktime reports failure as -1, so the second before 1970 counts as a failure as well.
    if (instant == static_cast<std::time_t> (-1))
        return std::nullopt;
    return instant;
}

// The build instant in milliseconds, or nothing when the texts are not the compiler's forms.
std::optional<juce::int64> parseBuildInstant (const juce::String& dateText, const juce::String& timeText)
{
    juce::StringArray date;
    date.addTokens (dateText, " ", {});
    // A padded day such as "Nov  5 2026" leaves an empty token between its two blanks, which would
    // make four pieces.
    date.removeEmptyStrings();

    juce::StringArray time;
    time.addTokens (timeText, ":", {});

    if (date.size() != 3 || time.size() != 3 || date[0].length() != 3)
        return std::nullopt;

    const auto monthIndex = juce::String (monthTable).indexOf (date[0]);
    // "Nov" is found at 30 and gives month 10; "anF" is found at 1, across two names, and is
    // refused.
    if (monthIndex < 0 || monthIndex % 3 != 0)
        return std::nullopt;

    const auto instant = localInstant (parseLeadingInteger (date[2]), monthIndex / 3, parseLeadingInteger (date[1]),
                                       parseLeadingInteger (time[0]), parseLeadingInteger (time[1]),
                                       parseLeadingInteger (time[2]));
    if (! instant.has_value())
        return std::nullopt;
    // Widened before multiplying, so the milliseconds do not overflow a narrow time_t.
    return static_cast<juce::int64> (*instant) * 1000;
}

// Local calendar fields of an instant; all zero when the library cannot convert it.
std::tm localFields (juce::int64 instantMs)
{
    const auto seconds = static_cast<std::time_t> (instantMs / 1000);
    std::tm fields {};
    if (localtime_r (&seconds, &fields) == nullptr)
        fields = {};
    return fields;
}

std::optional<std::time_t> localMidnight (const std::tm& fields)
{
    return localInstant (fields.tm_year + 1900, fields.tm_mon, fields.tm_mday, 0, 0, 0);
}

juce::String timeOfDay (const std::tm& fields)
{
    // Hours 0 and 12 both show as 12; 13 shows as 1.
    const auto hour = fields.tm_hour % 12 == 0 ? 12 : fields.tm_hour % 12;
    return juce::String (hour) + ":" + juce::String (fields.tm_min).paddedLeft ('0', 2)
         + (fields.tm_hour < 12 ? "am" : "pm");
}

juce::String plainDate (const std::tm& fields)
{
    // Keeps the pointer below inside monthTable whatever the field holds.
    const auto month = juce::jlimit (0, 11, fields.tm_mon);
    return juce::String (monthTable + 3 * month, 3) + " " + juce::String (fields.tm_mday) + ", "
         + juce::String (fields.tm_year + 1900);
}

juce::String relativeAmount (juce::int64 seconds)
{
    // 45 to 119 seconds are "a minute", 120 is "2 minutes" and 7199 is still "an hour".
    if (seconds <= 44)
        return "a few seconds";
    if (seconds <= 119)
        return "a minute";
    if (seconds < 3600)
        return juce::String (seconds / 60) + " minutes";
    if (seconds < 7200)
        return "an hour";
    return juce::String (seconds / 3600) + " hours";
}

juce::String sameDayText (juce::int64 buildMs, juce::int64 nowMs, const std::tm& build)
{
    const auto elapsedMs = nowMs - buildMs;
    const auto seconds = std::abs (elapsedMs / 1000);
    const auto amount = relativeAmount (seconds);

    // A build time ahead of the clock reads "in ..."; less than a second ahead still reads "ago".
    auto text = "Today - " + (elapsedMs <= -1000 ? "in " + amount : amount + " ago");
    if (seconds >= 3600)
        text << " at " << timeOfDay (build);
    return text;
}
} // namespace

juce::String getRelativeBuildDate()
{
    return getRelativeBuildDate (buildDateText, buildTimeText, juce::Time::currentTimeMillis());
}

juce::String getRelativeBuildDate (const juce::String& dateText, const juce::String& timeText, juce::int64 nowMs)
{
    const auto buildMs = parseBuildInstant (dateText, timeText);
    if (! buildMs.has_value() || *buildMs == 0)
        return "Unknown";

    const auto build = localFields (*buildMs);
    const auto buildMidnight = localMidnight (build);
    const auto nowMidnight = localMidnight (localFields (nowMs));
    if (! buildMidnight.has_value() || ! nowMidnight.has_value())
        return plainDate (build);

    // Rounded, so that the 23- and 25-hour days of a daylight-saving change count as one day.
    const auto midnightsApartMs = static_cast<double> (*nowMidnight - *buildMidnight) * 1000.0;
    // 23 hours are 82800 / 86400 = 0.96 and 25 hours are 1.04; both round to 1.
    const auto days = juce::roundToInt (midnightsApartMs * 0.001 / 86400.0);

    static constexpr const char* dayWords[] = { "Two", "Three", "Four", "Five" };

    if (days == 0)
        return sameDayText (*buildMs, nowMs, build);
    if (days == 1)
        return "Yesterday - at " + timeOfDay (build);
    if (days == -1)
        return "Tomorrow - at " + timeOfDay (build);
    // The unsigned subtraction lets just 2 to 5 through: 6 gives 4, and negative days become huge,
    // so a build two days ahead gets the plain date.
    if (static_cast<unsigned> (days) - 2u <= 3u)
        return juce::String (dayWords[days - 2]) + " Days Ago - at " + timeOfDay (build);
    return plainDate (build);
}
