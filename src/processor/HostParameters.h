#pragma once

#include <array>
#include <cstddef>

// The range and default of a host parameter, in the units sessions and automation store.
struct ParameterRange
{
    float lowest;
    float highest;
    float defaultValue;

    // Out-of-range values are pulled in; a value that is not a number passes unchanged.
    constexpr float clamp (float value) const noexcept { return value < lowest ? lowest : (value > highest ? highest : value); }
};

// A continuous parameter moves through its range; a toggle is off (0) or on (1), and counts as on
// from 0.5 up.
enum class ParameterKind
{
    continuous,
    toggle
};

// Where a parameter's value is saved: a preset carries the settings a user shapes a sound with,
// while a running gesture such as a spin-down stays with the session.
enum class ParameterSaving
{
    sessionAndPresets,
    sessionOnly
};

// The host parameters, declared once, in the order the host numbers them:
//   X (name, stem, property, label, kind, lowest, highest, default, saving, engineField)
//     name         the parameter's name in code: HostParameter::<name>
//     stem         its state tree is "<stem>Tree" and its identifier "<stem>_<property>"; sessions
//                  and automation lanes refer to the identifier, so it never changes
//     property     the tree's property that holds the value
//     label        the name hosts show
//     kind         continuous or toggle (a toggle's range is 0 to 1)
//     lowest, highest, default  the range and the default, in the parameter's own units; a value
//                  restored as not a number takes the default
//     saving       sessionAndPresets or sessionOnly
//     engineField  the member of EngineSettings that carries the value to the engine
// Continuous parameters move in steps of 0.00001 and show the framework's own text.
#define LOWTIDE_HOST_PARAMETERS(X) \
    X (speed,    Speed,    speedSemitone,  "Speed Semitone", continuous, -12.0f, 0.0f,  0.0f, sessionAndPresets, speed) \
    X (pitch,    Pitch,    pitchSemitone,  "Pitch Semitone", continuous, -12.0f, 12.0f, 0.0f, sessionAndPresets, pitch) \
    X (spindown, Spindown, isSpinningDown, "Spin Down",      toggle,     0.0f,   1.0f,  0.0f, sessionOnly,       spinning) \
    X (stretch,  Stretch,  stretchFactor,  "Stretch Factor", continuous, 0.5f,   1.0f,  1.0f, sessionAndPresets, stretch)

enum class HostParameter
{
#define LOWTIDE_HOST_PARAMETER_ENUMERATOR(name, stem, property, label, kind, lowest, highest, value, saving, engineField) name,
    LOWTIDE_HOST_PARAMETERS (LOWTIDE_HOST_PARAMETER_ENUMERATOR)
#undef LOWTIDE_HOST_PARAMETER_ENUMERATOR
};

// One row of the table.
struct HostParameterInfo
{
    HostParameter which;
    const char* stem;
    const char* id;
    const char* label;
    const char* tree;
    const char* property;
    ParameterKind kind;
    ParameterRange range;
    ParameterSaving saving;

    constexpr std::size_t index() const noexcept { return static_cast<std::size_t> (which); }
    constexpr bool isToggle() const noexcept { return kind == ParameterKind::toggle; }
};

inline constexpr HostParameterInfo hostParameterTable[] = {
#define LOWTIDE_HOST_PARAMETER_ROW(name, stem, property, label, kind, lowest, highest, value, saving, engineField) \
    { HostParameter::name, #stem, #stem "_" #property, label, #stem "Tree", #property, ParameterKind::kind, { lowest, highest, value }, ParameterSaving::saving },
    LOWTIDE_HOST_PARAMETERS (LOWTIDE_HOST_PARAMETER_ROW)
#undef LOWTIDE_HOST_PARAMETER_ROW
};

inline constexpr std::size_t numHostParameters = std::size (hostParameterTable);

constexpr const HostParameterInfo& parameterInfo (HostParameter which) noexcept
{
    return hostParameterTable[static_cast<std::size_t> (which)];
}

// The order of the parameter trees in a saved state: what presets carry first, then what stays
// with the session, each in the table's order.
inline constexpr std::array<HostParameter, numHostParameters> savedParameterOrder = [] {
    std::array<HostParameter, numHostParameters> order {};
    std::size_t next = 0;
    for (const auto saving : { ParameterSaving::sessionAndPresets, ParameterSaving::sessionOnly })
        for (const auto& info : hostParameterTable)
            if (info.saving == saving)
                order[next++] = info.which;
    return order;
}();
