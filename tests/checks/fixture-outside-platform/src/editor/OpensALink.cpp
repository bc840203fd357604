// A view that opens a link the unsafe way; the check must refuse this tree.
void openHelp (const juce::URL& address) { address.launchInDefaultBrowser(); }
