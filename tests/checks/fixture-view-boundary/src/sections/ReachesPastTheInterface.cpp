// A view that includes the engine and stores into the shared state itself.
#include "editor/EditContext.h"
#include "engine/RealtimeManager.h"

void raise (SharedStateBlock& block)
{
    block.forwardRequested.store (true);
}
