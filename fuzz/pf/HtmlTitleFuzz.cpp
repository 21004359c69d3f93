// News pages as a web server gives them: the title the game compares.
#include "HtmlTitle.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    const lang::String title = pf::htmlTitle(page);
    // Trimmed and collapsed: no white space at the ends, no two in a row.
    const std::string text(title.c_str(), static_cast<size_t>(title.length()));
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    if (!text.empty() && (space(text.front()) || space(text.back())))
        __builtin_trap();
    for (size_t i = 1; i < text.size(); ++i)
        if (space(text[i - 1]) && space(text[i]))
            __builtin_trap();
    return 0;
}
