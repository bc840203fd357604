/*
 * Copies the host's options up to their end entry, matching integer types to value sizes, then
 * builds feature lists that point at the copy.
 */
#include "formats/lv2/HostOptions.h"

#include <lv2/atom/atom.h>

#include <cstdint>
#include <cstring>

HostOptions::HostOptions (const LV2_Options_Option* hostOptions, const LV2_URID_Map& map)
    : optionsFeature { LV2_OPTIONS__options, nullptr }
{
    const auto intType = map.map (map.handle, LV2_ATOM__Int);
    const auto longType = map.map (map.handle, LV2_ATOM__Long);

    // The list ends at an entry with key 0 and no value; either alone ends it here, so that no
    // host's list is read past its end.
    for (auto* option = hostOptions; option != nullptr && option->key != 0 && option->value != nullptr; ++option)
    {
        auto read = *option;
        // An Int of 8 bytes becomes a Long, a Long of 4 bytes an Int; an integer of another size
        // keeps its type.
        const auto isInteger = read.type == intType || read.type == longType;
        if (isInteger && read.size == sizeof (std::int64_t))
            read.type = longType;
        else if (isInteger && read.size == sizeof (std::int32_t))
            read.type = intType;
        options.push_back (read);
    }
    options.push_back (LV2_Options_Option {});
    // Taken after the last push_back, since growth can move the vector's storage.
    optionsFeature.data = options.data();
}

std::vector<const LV2_Feature*> HostOptions::featuresWithThese (const LV2_Feature* const* hostFeatures) const
{
    std::vector<const LV2_Feature*> features;
    // The replacement points into this object, which must outlive the list's use; a host without
    // an options feature gets none added.
    for (auto* const* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        features.push_back (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0 ? &optionsFeature : *feature);
    features.push_back (nullptr);
    return features;
}
