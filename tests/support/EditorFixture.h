#pragma once

#include "editor/PluginProcessorEditor.h"
#include "screens/PluginInterface.h"
#include "services/HiddenText.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFixture.h"
#include "unit/ServicesTestSupport.h"

#include <gtest/gtest.h>

// Per-user folders that belong to the test alone, set before any processor or settings store
// exists: editors read and write the saved scale there, never in the user's own settings.
// The settings file holds no instance identifier, so an editor opened here asks for no ad and
// touches no network; a test that wants the request stores an identifier first.
class PrivateUserFolders
{
public:
    PrivateUserFolders() { storeInstanceId ({}); }

    void storeInstanceId (const juce::String& id) const { SettingsManager().setValue (HiddenText::instanceIdKey(), id); }
    void saveScaleText (const juce::String& text) const { SettingsManager().setValue (HiddenText::scaleKey(), text); }
    juce::String savedScaleText() const { return SettingsManager().getValue (HiddenText::scaleKey()); }

private:
    using Variable = ServicesTestSupport::ScopedEnvironmentVariable;
    ServicesTestSupport::TemporaryFolder home;
    Variable homeVariable { "HOME", home.folder.getFullPathName().toStdString() };
    Variable configVariable { "XDG_CONFIG_HOME", home.folder.getChildFile ("config").getFullPathName().toStdString() };
    Variable dataVariable { "XDG_DATA_HOME", home.folder.getChildFile ("data").getFullPathName().toStdString() };
};

// What the host hears from the processor: notices that only non-parameter state changed, and
// parameter gestures.
struct HostNotices : juce::AudioProcessorListener
{
    struct ParameterWrite
    {
        int index;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { writes.push_back ({ index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged && ! details.parameterInfoChanged && ! details.latencyChanged && ! details.programChanged)
            ++stateNotices;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    std::vector<ParameterWrite> writes; // normalised values, in the order the host saw them
    int stateNotices = 0;
    int gestureBegins = 0;
    int gestureEnds = 0;
};

// A processor and, once opened, its editor without a window.
class EditorFixture : public ::testing::Test
{
protected:
    ~EditorFixture() override
    {
        editor.reset();
        host.processor.removeListener (&notices);
    }

    PluginProcessorEditor& openEditor (AdServiceEndpoints adService = AdServiceEndpoints::production())
    {
        editor = std::make_unique<PluginProcessorEditor> (host.processor, std::move (adService));
        return *editor;
    }

    PluginInterface& root() { return *editor->getPluginInterface(); }

    // Lets the 60 Hz timers of the editor and its views run at least once.
    static void tick() { dispatchUntilFastTimersHaveRun (50); }

    void listenToHost() { host.processor.addListener (&notices); }

    PrivateUserFolders folders;
    TestHost host;
    PluginProcessor& processor = host.processor;
    HostNotices notices;
    std::unique_ptr<PluginProcessorEditor> editor;
};
