#pragma once

namespace framework {

// Denormal results and inputs become zero, NaNs take the default form where
// the processor can be told so, and no floating-point exception traps; for
// the calling thread and the threads it starts later.
void setFloatingPointMode();

} // namespace framework
