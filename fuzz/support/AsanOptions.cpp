// Linked into the libFuzzer targets. Freed memory waits in a quarantine
// before reuse, so that a use after free is caught; at the default 256 MB
// nearly every allocation of an input lands on memory the kernel must map
// afresh, which costs more than the input. 32 MB is still many times what
// one input frees. ASAN_OPTIONS overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
