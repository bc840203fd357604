#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <vector>

/** The options a host hands the plug-in when it instantiates it, read by what each one's size
    says rather than by its declared type alone.

    An integer option whose type and size disagree (declared a 32-bit atom:Int but 8 bytes long,
    as some hosts pass a block length held in a size_t) is retyped to the integer type of its
    size: the size tells how many bytes the value holds, so reading all of them is exact on any
    byte order, where trusting the type would read half of the value or refuse it. Options whose
    type and size agree, and options of any other type, pass unchanged. */
class HostOptions
{
public:
    HostOptions (const LV2_Options_Option* hostOptions, const LV2_URID_Map& map);
    HostOptions (const HostOptions&) = delete;
    HostOptions& operator= (const HostOptions&) = delete;

    /** The options, ending with the zeroed entry the host's ended with. */
    const LV2_Options_Option* get() const noexcept { return options.data(); }

    /** The host's features with its options feature pointing at these options instead. */
    std::vector<const LV2_Feature*> featuresWithThese (const LV2_Feature* const* hostFeatures) const;

private:
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature;
};
