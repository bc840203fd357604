#!/bin/sh
# Fails when a view (src/sections, src/dialogs, src/infobar, src/widgets) reaches past the
# editing interface: an include of the editor class, the processor or an engine header, or a
# store into shared state of its own instead of an edit helper. The diagnostics report, which
# prints the engine's readouts, is the one view file that may include the processor and the
# engine's manager.
set -u
root=${1:?usage: view-boundary.sh <source root>}

found=$(for folder in sections dialogs infobar widgets; do
            [ -d "$root/src/$folder" ] || continue
            grep -rnE '#[[:space:]]*include[[:space:]]*"(editor/PluginProcessorEditor\.h|processor/PluginProcessor\.h|engine/)|\.(store|exchange)[[:space:]]*\(' \
                "$root/src/$folder" --include='*.h' --include='*.cpp'
        done | grep -vE "^$root/src/infobar/DiagnosticsReport\.cpp:[0-9]+:#include \"(processor/PluginProcessor\.h|engine/RealtimeManager\.h)\"" | sort)

if [ -n "$found" ]; then
    echo "Views reach the plug-in only through editor/EditContext.h and change it only through its helpers:"
    echo "$found"
    exit 1
fi
