// Web pages as a server may give them: parsed, laid out for a small panel
// and drawn, with a picture for every address they show, and no network. A
// page past its limits is refused; nothing crashes or runs on without end.
// The work budgets and the height drawn are a twentieth of a real page's,
// and the panel a quarter of a news panel (drawing its pixels is most of an
// input's time), so that every input is done in a few milliseconds and the
// fuzzer moves on.
#include "HtmlPage.h"

#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    const auto pictures = [](const std::vector<lang::String>& urls) {
        pf::HtmlImage image;
        image.width = 2;
        image.height = 2;
        image.rgba.assign(16, 0x80);
        return std::vector<pf::HtmlImage>(urls.size(), image);
    };
    pf::HtmlBudgets budgets;
    budgets.styleWork /= 20;
    budgets.layoutWork /= 20;
    budgets.paint /= 20;
    budgets.tableCells /= 20;
    budgets.height /= 20;
    try {
        const pf::HtmlPage page = pf::layoutHtml(html, "http://127.0.0.1/news.html", 160, 100, pictures, budgets);
        if (page.rgba.size() != static_cast<size_t>(page.width) * page.height * 4)
            __builtin_trap();
    } catch (const lang::Exception&) {
    }
    return 0;
}
