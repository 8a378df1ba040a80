// The engine's own background jobs, started by a front once the document is loaded (the command line
// starts none: it runs one operation and ends): automatic synchronisation, the reconciliation pass and
// the orphan attachment sweep.
#pragma once

namespace lorva {

class Engine;

// Starts every background job. Any thread; call once per engine.
void startBackgroundJobs(Engine& engine);
// The window came back to the person (focus): jobs that run "on focus" run now when due.
void windowFocused(Engine& engine);

}  // namespace lorva
