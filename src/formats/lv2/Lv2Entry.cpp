// The plug-in's LV2 entry point. It hands hosts the framework's own descriptor, whose entry is
// renamed at build time so that this one can stand in front of it, with two things added:
// instantiation reads the host's options by their sizes (HostOptions) before the framework sees
// them, since the framework refuses an option whose declared type and size disagree and with it
// the whole plug-in; and each block answers the host's patch:Get (PatchGetAnswer), which the
// framework leaves unanswered. The handle hosts get is this entry's Instance, so whatever else
// takes a handle (the state interface, the editor's instance access) is handed on with the
// framework's own.
#include "formats/lv2/HostOptions.h"
#include "formats/lv2/PatchGetAnswer.h"
#include "processor/ProcessorCreation.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2uiDescriptor (uint32_t index);

namespace
{
const LV2_Descriptor& frameworkDescriptor() { return *juceLv2Descriptor (0); }

const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return *feature;
    return nullptr;
}

// The framework's instance, with the event ports it was handed and the answers to patch:Get.
struct Instance
{
    Instance (LV2_Handle frameworkIn, const juce::AudioProcessor& processor, const LV2_URID_Map& map)
        : framework (frameworkIn),
          // The framework numbers its ports: the audio inputs, the audio outputs, then the event
          // input and the event output.
          eventsInPort (static_cast<uint32_t> (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels())),
          eventsOutPort (eventsInPort + 1),
          answer (processor, map, JucePlugin_LV2URI)
    {
    }

    LV2_Handle framework;
    const uint32_t eventsInPort, eventsOutPort;
    const LV2_Atom_Sequence* eventsIn = nullptr;
    LV2_Atom_Sequence* eventsOut = nullptr;
    PatchGetAnswer answer;
};

Instance& instanceOf (LV2_Handle handle) { return *static_cast<Instance*> (handle); }

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    const auto* mapFeature = findFeature (features, LV2_URID__map);
    const auto* options = findFeature (features, LV2_OPTIONS__options);
    if (mapFeature == nullptr || mapFeature->data == nullptr || options == nullptr)
        return nullptr; // the framework requires both

    const auto& map = *static_cast<const LV2_URID_Map*> (mapFeature->data);
    // The framework reads the options while it instantiates and keeps none of them.
    const HostOptions read (static_cast<const LV2_Options_Option*> (options->data), map);
    const auto readFeatures = read.featuresWithThese (features);

    ProcessorCreation::takeLastCreated();
    auto* framework = frameworkDescriptor().instantiate (descriptor, sampleRate, bundlePath, readFeatures.data());
    auto* processor = ProcessorCreation::takeLastCreated();
    if (framework == nullptr || processor == nullptr)
    {
        if (framework != nullptr)
            frameworkDescriptor().cleanup (framework);
        return nullptr;
    }
    return new Instance (framework, *processor, map);
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instanceOf (handle);
    if (port == instance.eventsInPort)
        instance.eventsIn = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == instance.eventsOutPort)
        instance.eventsOut = static_cast<LV2_Atom_Sequence*> (data);
    frameworkDescriptor().connect_port (instance.framework, port, data);
}

void activate (LV2_Handle handle) { frameworkDescriptor().activate (instanceOf (handle).framework); }

void run (LV2_Handle handle, uint32_t frames)
{
    auto& instance = instanceOf (handle);
    // The host hands the output's capacity over in its size, which the framework overwrites.
    const auto capacity = instance.eventsOut != nullptr ? instance.eventsOut->atom.size : 0;
    instance.answer.readRequests (instance.eventsIn);
    frameworkDescriptor().run (instance.framework, frames);
    instance.answer.appendAnswers (instance.eventsOut, capacity);
}

void deactivate (LV2_Handle handle) { frameworkDescriptor().deactivate (instanceOf (handle).framework); }

void cleanup (LV2_Handle handle)
{
    const std::unique_ptr<Instance> instance (&instanceOf (handle));
    frameworkDescriptor().cleanup (instance->framework);
}

const LV2_State_Interface& frameworkState()
{
    return *static_cast<const LV2_State_Interface*> (frameworkDescriptor().extension_data (LV2_STATE__interface));
}

const LV2_State_Interface stateInterface {
    [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags, const LV2_Feature* const* features) {
        return frameworkState().save (instanceOf (handle).framework, store, state, flags, features);
    },
    [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t flags, const LV2_Feature* const* features) {
        return frameworkState().restore (instanceOf (handle).framework, retrieve, state, flags, features);
    }
};

const void* extensionData (const char* uri)
{
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &stateInterface;
    return frameworkDescriptor().extension_data (uri);
}

const LV2UI_Descriptor& frameworkUiDescriptor() { return *juceLv2uiDescriptor (0); }

LV2UI_Handle instantiateUi (const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> handedOn;
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
    {
        auto copy = **feature;
        if (std::strcmp (copy.URI, LV2_INSTANCE_ACCESS_URI) == 0 && copy.data != nullptr)
            copy.data = instanceOf (copy.data).framework;
        handedOn.push_back (copy);
    }
    std::vector<const LV2_Feature*> list;
    for (auto& feature : handedOn)
        list.push_back (&feature);
    list.push_back (nullptr);
    return frameworkUiDescriptor().instantiate (descriptor, pluginUri, bundlePath, write, controller, widget, list.data());
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        auto d = frameworkDescriptor();
        d.instantiate = instantiate;
        d.connect_port = connectPort;
        d.activate = activate;
        d.run = run;
        d.deactivate = deactivate;
        d.cleanup = cleanup;
        d.extension_data = extensionData;
        return d;
    }();
    return &descriptor;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2UI_Descriptor descriptor = []
    {
        auto d = frameworkUiDescriptor();
        d.instantiate = instantiateUi;
        return d;
    }();
    return &descriptor;
}
