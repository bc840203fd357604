/*
 * Parses the arguments, runs the render and reports through the exit code: 0 for success, 1 for a
 * failed render, 2 when parsing gave no options, which includes a request for help.
 */
#include "render/RenderSession.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = render::parseRenderArguments (args, error);
    if (! options)
    {
        std::cerr << error.toStdString() << std::endl;
        return 2;
    }

    const auto outcome = render::runRenderCommand (*options);
    (outcome.ok ? std::cout : std::cerr) << outcome.message.toStdString() << std::endl;
    return outcome.ok ? 0 : 1;
}
