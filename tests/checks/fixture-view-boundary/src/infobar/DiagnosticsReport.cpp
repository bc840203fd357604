// The diagnostics report prints the engine's readouts, so it may include the processor.
#include "infobar/DiagnosticsReport.h"
#include "processor/PluginProcessor.h"
