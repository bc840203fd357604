/*
 * Builds the settings popup and carries out what its items ask for. Presets, effect switches,
 * engine and scale are read from the edit context while the menu is built, so its ticks, colours
 * and greyed entries show the state at opening and do not follow later changes. The item actions
 * are wrapped by whileAlive and, apart from opening the manual and the preset folder, are passed
 * on to the edit context.
 */
#include "infobar/SettingsMenu.h"

#include "HiddenTextStore.h"
#include "editor/EditContext.h"
#include "editor/PresetManager.h"
#include "model/ModelFields.h"
#include "platform/Launcher.h"
#include "services/HiddenText.h"

namespace
{
const juce::Colour switchedOffColour { 0xFFFF0000 };

// These numbers are both compared with the engine in the state and handed to changeSpindownEngine,
// so they have to agree with the values used there.
constexpr int varispeedEngine = 0;
constexpr int originalEngine = 1;

// "Default Preset" leads the factory list wherever the sort put it.
juce::StringArray defaultPresetsFirst (juce::StringArray names)
{
    const juce::String defaultName (PresetNameField::startValue);
    const int index = names.indexOf (defaultName); // case-sensitive
    // Leaves the list alone both when the name is missing (-1) and when it already leads (0).
    // Otherwise A, Default Preset, B becomes Default Preset, A, B.
    if (index > 0)
    {
        names.remove (index);
        names.insert (0, defaultName);
    }
    return names;
}
} // namespace

SettingsMenuLookAndFeel::SettingsMenuLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour::fromString ("FF292A2D"));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xFF555555));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour::fromString ("FF4B4C4F"));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFFFFFFFF));
}

SettingsMenu::SettingsMenu (EditContext& editContext)
    : edit (editContext)
{
}

SettingsMenu::~SettingsMenu() = default;

std::function<void()> SettingsMenu::whileAlive (std::function<void (SettingsMenu&)> action)
{
    // The action receives the menu holder as an argument instead of capturing it, so it can reach
    // it only after the null test. The action is moved into the returned function, which therefore
    // depends on nothing local to the caller.
    return [menu = juce::Component::SafePointer<SettingsMenu> (this), action = std::move (action)] {
        if (menu != nullptr)
            action (*menu);
    };
}

juce::PopupMenu SettingsMenu::buildPopupMenu()
{
    // Read once, so that the two entries greyed out during a spindown, loading a preset and
    // changing the engine, agree with each other.
    const bool spinningDown = edit.isSpinningDown();

    juce::PopupMenu menu;
    // The popup does not own its look. It is a member of this object because the menu is still
    // open after this function has returned.
    menu.setLookAndFeel (&lookAndFeel);

    menu.addItem (juce::PopupMenu::Item ("View Licence Agreement")
                      .setAction (whileAlive ([] (SettingsMenu& m) { m.edit.requestDialog (DialogRequest::copyright); })));
    menu.addItem (juce::PopupMenu::Item ("View Manual").setAction (whileAlive ([] (SettingsMenu& m) { m.openManual(); })));
    menu.addSeparator();

    juce::PopupMenu loadMenu;
    const auto defaultPresets = buildPresetMenu (PresetManager::defaultPresets);
    const auto userPresets = buildPresetMenu (PresetManager::userPresets);
    // A folder without presets keeps its entry, greyed out, instead of opening an empty submenu.
    loadMenu.addSubMenu ("Default Presets", defaultPresets, defaultPresets.getNumItems() > 0);
    loadMenu.addSubMenu ("User Presets", userPresets, userPresets.getNumItems() > 0);
    menu.addSubMenu ("Load Preset", loadMenu, ! spinningDown);

    menu.addItem (juce::PopupMenu::Item ("Save Preset")
                      .setAction (whileAlive ([] (SettingsMenu& m) { m.edit.requestDialog (DialogRequest::savePreset); })));
    menu.addItem (juce::PopupMenu::Item ("View Preset Folder").setAction (whileAlive ([] (SettingsMenu& m) { m.revealPresetFolder(); })));
    menu.addSeparator();

    menu.addSubMenu ("Pre-Post Processing Effects", buildEffectsMenu(), true);
    menu.addSubMenu ("Spindown Engine", buildSpindownEngineMenu(), ! spinningDown);
    menu.addSeparator();

    menu.addItem (buildScaleItem());
    return menu;
}

juce::PopupMenu SettingsMenu::buildPresetMenu (int folder)
{
    auto names = edit.presetNames (folder);
    if (folder == PresetManager::defaultPresets)
        names = defaultPresetsFirst (names);

    juce::PopupMenu presets;
    // Name and folder are copied into the action, since the loop variable is long gone when the
    // item is picked. The folder goes along because the same name may occur in both.
    for (const auto& name : names)
        presets.addItem (juce::PopupMenu::Item (name).setAction (whileAlive ([name, folder] (SettingsMenu& m) { m.edit.loadPreset (name, folder); })));
    return presets;
}

// Each item names what picking it does; an effect that is switched off shows in red.
juce::PopupMenu SettingsMenu::buildEffectsMenu()
{
    const auto& state = edit.state();
    // The flags say what is disabled, so true gives the word Enable and the red text. Each is
    // loaded once, which keeps an item's wording and colour consistent.
    const bool gainReductionOff = state.disableGainReduction.load();
    const bool limiterOff = state.disableLimiter.load();

    juce::PopupMenu effects;

    juce::PopupMenu::Item gainItem ((gainReductionOff ? "Enable " : "Disable ") + juce::String (1.5, 1) + " dB Reduction (Gain Stage)");
    gainItem.setAction (whileAlive ([] (SettingsMenu& m) { m.edit.toggleGainStage(); }));
    if (gainReductionOff)
        gainItem.setColour (switchedOffColour);
    effects.addItem (gainItem);

    juce::PopupMenu::Item limiterItem (juce::String (limiterOff ? "Enable" : "Disable") + " Hard Limiter (Clip Prevention)");
    limiterItem.setAction (whileAlive ([] (SettingsMenu& m) { m.edit.toggleHardLimiter(); }));
    if (limiterOff)
        limiterItem.setColour (switchedOffColour);
    effects.addItem (limiterItem);

    return effects;
}

juce::PopupMenu SettingsMenu::buildSpindownEngineMenu()
{
    const int engine = ModelNormalise::spindownEngine (edit.state().spindownEngine.load());

    juce::PopupMenu engines;
    // The choice is copied by an explicit initialiser because C++17 does not let a lambda capture
    // a structured binding by its plain name.
    for (const auto& [choice, text] : { std::pair { varispeedEngine, "Varispeed Spindown" }, std::pair { originalEngine, "Original Spindown" } })
        engines.addItem (juce::PopupMenu::Item (text)
                             .setTicked (engine == choice)
                             .setAction (whileAlive ([choice = choice] (SettingsMenu& m) { m.edit.changeSpindownEngine (choice); })));
    return engines;
}

juce::PopupMenu::Item SettingsMenu::buildScaleItem()
{
    // An exact comparison works because 1.0 and 1.5 have exact float values. Whatever the larger
    // scale is, the item offers the way back to 1, with no check for room; only scaling up is
    // greyed out when 1.5 would not fit.
    if (edit.appliedScale() != 1.0f)
        return juce::PopupMenu::Item ("Scale-down Plugin Dimensions").setAction (whileAlive ([] (SettingsMenu& m) { m.edit.chooseScale (1.0f); }));

    return juce::PopupMenu::Item ("Scale-up Plugin Dimensions")
        .setEnabled (edit.canFitScale (1.5f))
        .setAction (whileAlive ([] (SettingsMenu& m) { m.edit.chooseScale (1.5f); }));
}

void SettingsMenu::openManual()
{
    const auto address = HiddenText::decode (HiddenTextStore::manualAddress);
    if (address.isNotEmpty())
        platform::openWebUrl (juce::URL (address));
}

void SettingsMenu::revealPresetFolder()
{
    const auto folder = HiddenText::presetRootFolder();
    // The folder is not created here: with an empty path, or a folder that does not exist, the
    // click does nothing.
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        platform::revealFolder (folder);
}

