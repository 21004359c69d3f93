#include "FloatingPoint.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace framework {

void setFloatingPointMode() {
#if defined(__x86_64__) || defined(__i386__)
    // Flush-to-zero (bit 15), denormals-are-zero (bit 6), every exception
    // masked (bits 7 to 12). SSE always makes the default NaN.
    _mm_setcsr(_mm_getcsr() | 0x8000u | 0x0040u | 0x1f80u);
#elif defined(__aarch64__)
    unsigned long fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    // Flush-to-zero (bit 24) and default NaN (bit 25) on, trap enables (bits 8 to 12, 15) off.
    fpcr = (fpcr | (1ul << 24) | (1ul << 25)) & ~0x9f00ul;
    __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
}

} // namespace framework
