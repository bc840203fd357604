// Instantiates the built LV2 plug-in through its descriptor, as a plain LV2 host does, with the
// options and messages that hosts other than the framework's own hand it.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The host's side of URI mapping: the plug-in and the test must share one map, or the ids in their
// messages would not match.
class UridMap
{
public:
    LV2_URID map (const std::string& uri)
    {
        // Ids start at 1 because LV2 reserves 0 for no mapping. emplace keeps an existing entry,
        // so a first URI gets 1, a second gets 2, and asking for the first again still gives 1.
        const auto [it, added] = ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        return it->second;
    }

    // Searches by value, since the map is keyed by URI. An id that was not handed out gives an
    // empty string.
    std::string unmap (LV2_URID id) const
    {
        for (const auto& [uri, mapped] : ids)
            if (mapped == id)
                return uri;
        return {};
    }

    // Holds the address of this object, so a copied or moved map would still call back into the
    // old one. The map has to stay in place while an instance uses it. The lambda captures nothing
    // and so converts to the C function pointer LV2 expects.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle self, const char* uri) {
                              return static_cast<UridMap*> (self)->map (uri);
                          } };

private:
    std::map<std::string, LV2_URID> ids;
};

// The bundle's one shared library.
std::string libraryInBundle()
{
    // Takes the first .so the directory listing yields.
    for (const auto& entry : std::filesystem::directory_iterator (LV2_BUNDLE))
        if (entry.path().extension() == ".so")
            return entry.path().string();
    return {};
}

// The plug-in's shared library, loaded as a host loads it.
class Lv2Library
{
public:
    // RTLD_NOW resolves the functions at load time, so a missing one fails here and not at its
    // first call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    Lv2Library() : handle (dlopen (libraryInBundle().c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        // On a failed load or a missing entry point the descriptor stays null. Tests assert on it
        // before they instantiate.
        if (handle == nullptr)
            return;
        if (auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor")))
            descriptor = entry (0);
    }
    // Unloads the code the descriptor points into, so instances must be cleaned up first. Tests
    // get this by declaring the library before the instance.
    ~Lv2Library()
    {
        if (handle != nullptr)
            dlclose (handle);
    }
    // A copy would close the same handle a second time.
    Lv2Library (const Lv2Library&) = delete;
    Lv2Library& operator= (const Lv2Library&) = delete;

    void* handle;
    const LV2_Descriptor* descriptor = nullptr;
};

// How a host declares the largest block it will run.
struct BlockLengthOption
{
    // Also becomes the test's name suffix, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    const char* type;
    std::uint32_t size;
};

std::ostream& operator<< (std::ostream& os, const BlockLengthOption& o) { return os << o.name; }

constexpr std::int64_t blockLength = 512;
constexpr double sampleRate = 44100.0;

// Needs a library whose descriptor is not null. The option value and the arrays live on this stack
// frame, so they are valid for the instantiate call alone, whereas the URID feature belongs to the
// caller's map. Returns null when the plug-in refuses, and otherwise a handle the caller must
// clean up.
LV2_Handle instantiateWith (const Lv2Library& library, UridMap& urids, const BlockLengthOption& option)
{
    // The value is held in as many bytes as the option's size says, as the host keeps it.
    const auto value32 = static_cast<std::int32_t> (blockLength);
    const auto value64 = blockLength;
    // The size picks the storage and the type is passed on independently. Int with size 8
    // therefore points at the 64-bit 512 while still being labelled a 32-bit integer; with size 4
    // it points at the 32-bit copy.
    const void* value = option.size == sizeof value64 ? static_cast<const void*> (&value64) : &value32;

    // The list ends with an entry whose key and value are zero, just as the feature list below
    // ends with a null pointer.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), option.size, urids.map (option.type), value },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature map { LV2_URID__map, &urids.feature };
    const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // LV2_Feature carries a non-const pointer, hence the cast; the options themselves are const.
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* features[] { &map, &bounded, &optionsFeature, nullptr };
    // LV2 requires the bundle path to end with a separator, so one is appended.
    return library.descriptor->instantiate (library.descriptor, sampleRate, LV2_BUNDLE "/", features);
}

// The ports of the stereo plug-in in the order its description lists them.
enum Port : std::uint32_t
{
    inLeft,
    inRight,
    outLeft,
    outRight,
    eventsIn,
    eventsOut,
    latency,
    freeWheeling,
    enabled
};

// One instance with every port connected to buffers of its own.
class Lv2Instance
{
public:
    // Takes over the handle. Ports are connected before activation and stay connected for the
    // instance's life, so the vectors must not be resized: the plug-in keeps their addresses.
    Lv2Instance (const Lv2Library& libraryIn, LV2_Handle handleIn) : library (libraryIn), handle (handleIn)
    {
        for (std::uint32_t port = inLeft; port <= outRight; ++port)
            library.descriptor->connect_port (handle, port, audio[port].data());
        library.descriptor->connect_port (handle, eventsIn, eventsInBuffer.data());
        library.descriptor->connect_port (handle, eventsOut, eventsOutBuffer.data());
        library.descriptor->connect_port (handle, latency, &latencyValue);
        library.descriptor->connect_port (handle, freeWheeling, &freeWheelingValue);
        library.descriptor->connect_port (handle, enabled, &enabledValue);
        library.descriptor->activate (handle);
    }
    // Deactivation has to come before cleanup, and both go through the library, which must still
    // be loaded.
    ~Lv2Instance()
    {
        library.descriptor->deactivate (handle);
        library.descriptor->cleanup (handle);
    }
    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    // Runs one block; `writeEvents` forges the block's input events.
    template <typename WriteEvents>
    void run (UridMap& urids, WriteEvents&& writeEvents)
    {
        // The forge is set up afresh for each block and writes from the start of the buffer, so
        // events of the previous block are not sent again.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.feature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (eventsInBuffer.data()), eventsInBuffer.size() * sizeof (std::uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        writeEvents (forge);
        // Closes the sequence opened above. The callback must have closed its own frames by then.
        lv2_atom_forge_pop (&forge, &sequence);

        // The host hands over the output's capacity as an empty chunk.
        auto* out = reinterpret_cast<LV2_Atom*> (eventsOutBuffer.data());
        out->type = urids.map (LV2_ATOM__Chunk);
        // The capacity excludes the atom header: 1024 words of 8 bytes are 8192 bytes, less 8,
        // which leaves 8184.
        out->size = static_cast<std::uint32_t> (eventsOutBuffer.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));

        // Inputs are refilled before each run with the same 440 Hz sine at a quarter of full
        // scale. Its phase restarts with the block, so the signal is not continuous across blocks.
        for (std::uint32_t port = inLeft; port <= inRight; ++port)
            for (std::size_t i = 0; i < audio[port].size(); ++i)
                audio[port][i] = 0.25f * std::sin (2.0f * 3.14159265f * 440.0f * static_cast<float> (i) / static_cast<float> (sampleRate));
        library.descriptor->run (handle, static_cast<std::uint32_t> (blockLength));
    }

    // Refers to the buffer the next run overwrites, so the events must be read before running
    // again.
    const LV2_Atom_Sequence& outputEvents() const { return *reinterpret_cast<const LV2_Atom_Sequence*> (eventsOutBuffer.data()); }
    // Valid for the four audio ports alone; a later port would index past the array.
    const std::vector<float>& output (Port port) const { return audio[port]; }

private:
    const Lv2Library& library;
    LV2_Handle handle;
    std::vector<float> audio[4] { std::vector<float> (blockLength), std::vector<float> (blockLength),
                                  std::vector<float> (blockLength), std::vector<float> (blockLength) };
    // Held as 64-bit words because atoms must be aligned to 8 bytes.
    std::vector<std::uint64_t> eventsInBuffer = std::vector<std::uint64_t> (1024);
    std::vector<std::uint64_t> eventsOutBuffer = std::vector<std::uint64_t> (1024);
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
};

class Lv2BlockLengthOption : public ::testing::TestWithParam<BlockLengthOption>
{
};

// A 32-bit atom:Int held in 8 bytes is what a host passes that keeps its block length in a
// size_t; the framework alone refuses it and with it the plug-in.
TEST_P (Lv2BlockLengthOption, InstantiatesAndRunsWithTheHostsBlockLength)
{
    // Declared first so that it is destroyed last: the instance below calls into it while cleaning
    // up.
    const Lv2Library library;
    ASSERT_NE (library.descriptor, nullptr) << dlerror();
    UridMap urids;
    const auto handle = instantiateWith (library, urids, GetParam());
    ASSERT_NE (handle, nullptr);

    // Within the plug-in's largest latency (under 64 blocks), the input reaches the output.
    Lv2Instance instance (library, handle);
    float peak = 0.0f;
    // Stops at the first block that is loud enough. The limit of 64 blocks of 512 is 32,768
    // samples, about 0.74 seconds, and the threshold of 0.01 is far below the input's peak of
    // 0.25.
    for (int block = 0; block < 64 && peak < 0.01f; ++block)
    {
        instance.run (urids, [] (LV2_Atom_Forge&) {});
        for (auto port : { outLeft, outRight })
            for (auto sample : instance.output (port))
            {
                // Checked sample by sample because a NaN would go unnoticed below: std::max keeps
                // the old peak when the comparison with NaN is false.
                ASSERT_TRUE (std::isfinite (sample));
                peak = std::max (peak, std::abs (sample));
            }
    }
    EXPECT_GT (peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (HostForms, Lv2BlockLengthOption,
                          ::testing::Values (BlockLengthOption { "Int_in_4_bytes", LV2_ATOM__Int, 4 },
                                             BlockLengthOption { "Long_in_8_bytes", LV2_ATOM__Long, 8 },
                                             BlockLengthOption { "Int_in_8_bytes", LV2_ATOM__Int, 8 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The plug-in's properties as its description names them, with their defaults.
struct Property
{
    const char* id;
    float defaultValue;
};
const Property properties[] { { "Speed_speedSemitone", 0.0f },
                              { "Pitch_pitchSemitone", 0.0f },
                              { "Spindown_isSpinningDown", 0.0f },
                              { "Stretch_stretchFactor", 1.0f } };

// Joins the plug-in's URI and the identifier with a colon, the form in which the properties are
// named in messages both ways.
std::string propertyUri (const char* id) { return std::string (LV2_URI) + ":" + id; }

// The values the plug-in's output events set, by property URI; a later one wins.
std::map<std::string, float> valuesSet (const LV2_Atom_Sequence& events, UridMap& urids)
{
    std::map<std::string, float> values;
    LV2_ATOM_SEQUENCE_FOREACH (&events, event)
    {
        // Events of other types are skipped, so the output may carry more than property messages
        // without upsetting the result.
        if (event->body.type != urids.map (LV2_ATOM__Object))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != urids.map (LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // A key that is absent leaves its pointer null, and the closing 0 ends the argument list.
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
        // The null tests come first because the type tests read through the pointers. The types
        // must match before the bodies are cast, or other data would be read as an id or a float.
        if (property == nullptr || value == nullptr || property->type != urids.map (LV2_ATOM__URID)
            || value->type != urids.map (LV2_ATOM__Float))
            continue;
        values[urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
    return values;
}

// Writes one patch message into the sequence that run has open. A null subject, property or value
// leaves that key out altogether, so a Get with three nulls names neither a plug-in nor a
// property.
void forgeMessage (LV2_Atom_Forge& forge, UridMap& urids, const char* kind, const LV2_URID* subject,
                   const char* property, const float* value)
{
    LV2_Atom_Forge_Frame frame;
    // An event needs its time before its body; 0 places it on the first frame of the block.
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &frame, 0, urids.map (kind));
    if (subject != nullptr)
    {
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__subject));
        lv2_atom_forge_urid (&forge, *subject);
    }
    if (property != nullptr)
    {
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map (propertyUri (property)));
    }
    if (value != nullptr)
    {
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, *value);
    }
    // Closes the object alone; the surrounding sequence is closed by run.
    lv2_atom_forge_pop (&forge, &frame);
}

class Lv2PatchGet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // instance without checking it.
        ASSERT_NE (library.descriptor, nullptr) << dlerror();
        const auto handle = instantiateWith (library, urids, { "Int_in_4_bytes", LV2_ATOM__Int, 4 });
        ASSERT_NE (handle, nullptr);
        instance = std::make_unique<Lv2Instance> (library, handle);
    }

    // The order matters on the way out: the instance is destroyed first, while the URID map and
    // the library it relies on still exist.
    const Lv2Library library;
    UridMap urids;
    std::unique_ptr<Lv2Instance> instance;
};

// Generic host controls show a property's value once the plug-in answers the host's patch:Get.
TEST_F (Lv2PatchGet, AnswersForEveryPropertyWithItsValue)
{
    // -12 differs from the default of 0, so an answer made from defaults would be noticed. The
    // other three properties are expected at their defaults.
    const float speed = -12.0f;
    instance->run (urids, [&] (LV2_Atom_Forge& forge) { forgeMessage (forge, urids, LV2_PATCH__Set, nullptr, "Speed_speedSemitone", &speed); });
    // The Get goes in a block of its own, and its run replaces the output of the first, so the
    // values read below come from this answer.
    instance->run (urids, [&] (LV2_Atom_Forge& forge) { forgeMessage (forge, urids, LV2_PATCH__Get, nullptr, nullptr, nullptr); });

    const auto values = valuesSet (instance->outputEvents(), urids);
    for (const auto& property : properties)
    {
        SCOPED_TRACE (property.id);
        const auto it = values.find (propertyUri (property.id));
        ASSERT_TRUE (it != values.end()) << "no patch:Set answered for " << property.id;
        // Wrapped in std::string so that the text is compared and not the addresses of two
        // literals.
        EXPECT_FLOAT_EQ (it->second, property.id == std::string ("Speed_speedSemitone") ? speed : property.defaultValue);
    }
}

TEST_F (Lv2PatchGet, AnswersOnlyThePropertyAskedForAboutThePlugin)
{
    const auto plugin = urids.map (LV2_URI);
    const auto other = urids.map ("urn:lowtide-test:another-plugin");
    instance->run (urids, [&] (LV2_Atom_Forge& forge) {
        forgeMessage (forge, urids, LV2_PATCH__Get, &plugin, "Stretch_stretchFactor", nullptr);
        // Names no property, so a plug-in that ignored the subject would answer with all of its
        // values.
        forgeMessage (forge, urids, LV2_PATCH__Get, &other, nullptr, nullptr);
    });

    const auto values = valuesSet (instance->outputEvents(), urids);
    // Compares the whole map, so one surplus answer fails the test just as a missing or wrong one
    // does.
    EXPECT_EQ (values, (std::map<std::string, float> { { propertyUri ("Stretch_stretchFactor"), 1.0f } }));
}
} // namespace
