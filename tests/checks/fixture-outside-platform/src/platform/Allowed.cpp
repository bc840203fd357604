// Inside src/platform the framework's launchers are allowed.
void reveal (const juce::File& folder) { folder.revealToUser(); }
