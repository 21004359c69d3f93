// Web pages as a server may give them: parsed, laid out for a news panel and
// drawn, with a picture for every address they show. A page past its limits
// is refused; nothing crashes or runs on without end.
#include "HtmlPage.h"

#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    const auto picture = [](const lang::String&, pf::HtmlImage& image) {
        image.width = 2;
        image.height = 2;
        image.rgba.assign(16, 0x80);
        return true;
    };
    try {
        const pf::HtmlPage page = pf::layoutHtml(html, "http://127.0.0.1/news.html", 320, 200, picture);
        if (page.rgba.size() != static_cast<size_t>(page.width) * page.height * 4)
            __builtin_trap();
    } catch (const lang::Exception&) {
    }
    return 0;
}
