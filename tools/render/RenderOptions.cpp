/*
 * Turns the argument list into a RenderOptions value in one pass, or into an error text. The loop
 * peels off help, flags without a value and file paths first, then takes the next argument as the
 * value of the option in hand and checks it. One bad value ends the parse, so the caller gets a
 * full set of options or none. Both change lists leave sorted by time, which the render loop
 * depends on.
 */
#include "render/RenderOptions.h"

#include "processor/HostParameters.h"

namespace render
{
namespace
{
    bool parseNumber (const juce::String& text, double& value)
    {
        // The character check has to come first: getDoubleValue() gives 0 for text it cannot read,
        // so a word would otherwise pass as a valid zero.
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
            return false;
        value = trimmed.getDoubleValue();
        return std::isfinite (value);
    }

    // "ID=VALUE" or "SECONDS:ID=VALUE"
    bool parseParameterChange (const juce::String& text, ParameterChange& change)
    {
        auto assignment = text;
        // Without a colon, atSeconds keeps its default of 0 and the change acts before the first
        // block. "2.5:gain=-3" splits into the time 2.5, the ID "gain" and the value -3.
        if (text.containsChar (':'))
        {
            if (! parseNumber (text.upToFirstOccurrenceOf (":", false, false), change.atSeconds) || change.atSeconds < 0.0)
                return false;
            assignment = text.fromFirstOccurrenceOf (":", false, false);
        }
        double value = 0.0;
        change.parameterId = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        // The '=' is checked separately because upToFirstOccurrenceOf() returns the whole text
        // when the character is absent, so the ID alone would not show that it is missing.
        if (change.parameterId.isEmpty() || ! assignment.containsChar ('=')
            || ! parseNumber (assignment.fromFirstOccurrenceOf ("=", false, false), value))
            return false;
        change.value = static_cast<float> (value);
        return true;
    }

    // Text without a slash fails because the part after it is empty. Requiring at least 1 on both
    // sides keeps the play head's bar length above zero and its division by the denominator
    // defined.
    bool parseTimeSignature (const juce::String& text, FakePlayHead::Settings& transport)
    {
        double numerator = 0.0, denominator = 0.0;
        if (! parseNumber (text.upToFirstOccurrenceOf ("/", false, false), numerator)
            || ! parseNumber (text.fromFirstOccurrenceOf ("/", false, false), denominator)
            || numerator < 1.0 || denominator < 1.0)
            return false;
        transport.numerator = static_cast<int> (numerator);
        transport.denominator = static_cast<int> (denominator);
        return true;
    }
} // namespace

juce::String renderUsage()
{
    // The IDs come from the parameter table, so the help text follows it without a second list to
    // maintain.
    juce::StringArray ids;
    for (const auto& info : hostParameterTable)
        ids.add (info.id);

    return "usage: lowtide-render IN.wav OUT.wav [options]\n"
           "  --rate HZ             process at this sample rate (default: the input file's)\n"
           "  --block N             host block size (default 512)\n"
           "  --bpm BPM             host tempo (default 120)\n"
           "  --sig N/D             host time signature (default 4/4)\n"
           "  --start-sample N      transport position of the first sample (default 0)\n"
           "  --no-position         the host reports no sample or musical position\n"
           "  --no-tempo            the host reports no tempo\n"
           "  --param ID=V          set a parameter before the first block\n"
           "  --param T:ID=V        set a parameter at T seconds\n"
           "  --stop T / --play T   stop or start the host transport at T seconds\n"
           "  --state-in FILE       restore this saved state before rendering\n"
           "  --state-out FILE      save the state after rendering\n"
           "Parameter IDs: " + ids.joinIntoString (", ") + "\n";
}

std::optional<RenderOptions> parseRenderArguments (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Moves i onto the value, so the loop's own increment then steps past it. The value is
        // taken whatever it looks like, so negative numbers work.
        const auto nextValue = [&] (juce::String& value) {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        juce::String value;
        double number = 0.0;

        if (arg == "--help" || arg == "-h")
        {
            // Help travels as the error text with no options returned, so the caller needs no
            // separate case for it.
            error = renderUsage();
            return std::nullopt;
        }
        // Flags without a value must be handled before nextValue(), which would swallow the
        // argument after them.
        if (arg == "--no-position") { options.transport.reportsPosition = false; continue; }
        if (arg == "--no-tempo") { options.transport.reportsTempo = false; continue; }
        // Only a double dash marks an option from here on; anything else counts as a file path.
        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }
        if (! nextValue (value))
        {
            error = arg + " needs a value";
            return std::nullopt;
        }

        bool ok = true;
        // The default of 0 stands for the input file's rate, but it cannot be given explicitly,
        // since the lower limit rejects it.
        if (arg == "--rate")
            ok = parseNumber (value, options.sampleRate) && options.sampleRate >= 8000.0 && options.sampleRate <= 768000.0;
        else if (arg == "--block")
        {
            ok = parseNumber (value, number) && number >= 1.0 && number <= 65536.0;
            options.blockSize = static_cast<int> (number);
        }
        else if (arg == "--bpm")
            ok = parseNumber (value, options.transport.bpm) && options.transport.bpm > 0.0;
        else if (arg == "--sig")
            ok = parseTimeSignature (value, options.transport);
        else if (arg == "--start-sample")
        {
            ok = parseNumber (value, number) && number >= 0.0;
            options.startSample = static_cast<int64_t> (number);
        }
        else if (arg == "--param")
        {
            ParameterChange change;
            ok = parseParameterChange (value, change);
            // A change that failed to parse is added too, but the check of ok below then discards
            // the options as a whole.
            options.parameterChanges.push_back (change);
        }
        else if (arg == "--stop" || arg == "--play")
        {
            ok = parseNumber (value, number) && number >= 0.0;
            options.transportChanges.push_back ({ number, arg == "--play" });
        }
        else if (arg == "--state-in")
            options.stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--state-out")
            options.stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
        {
            error = "unknown option " + arg;
            return std::nullopt;
        }

        if (! ok)
        {
            error = "bad value for " + arg + ": " + value;
            return std::nullopt;
        }
    }

    if (positional.size() != 2)
    {
        error = renderUsage();
        return std::nullopt;
    }
    // getChildFile() keeps an absolute path as it is and resolves a relative one against the
    // working directory.
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    // The render loop walks each list once with a forward index, so an entry out of order would be
    // held up behind a later one. The sort is stable so that entries with equal times keep their
    // command-line order and the last one wins: "--stop 2 --play 2" leaves the transport playing.
    const auto byTime = [] (const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; };
    std::stable_sort (options.parameterChanges.begin(), options.parameterChanges.end(), byTime);
    std::stable_sort (options.transportChanges.begin(), options.transportChanges.end(), byTime);
    return options;
}
} // namespace render
