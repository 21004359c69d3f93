// Linked into the libFuzzer targets. Freed memory waits in a quarantine
// before reuse, so that a use after free is caught; at the default 256 MB
// nearly every allocation of an input lands on memory the kernel must map
// afresh, which costs more than the input. 32 MB is still many times what
// one input frees. A target that draws pages (FUZZ_DRAWS_PAGES) keeps the
// GL layer's workaround (engine/source/gr/ogles/EGL_Context.cpp), whose
// options these replace; the build defines it for such targets only, so
// the file reads alone too. ASAN_OPTIONS overrides them.
extern "C" const char* __asan_default_options() {
#ifdef FUZZ_DRAWS_PAGES
    return "quarantine_size_mb=32:intercept_tls_get_addr=0";
#else
    return "quarantine_size_mb=32";
#endif
}
