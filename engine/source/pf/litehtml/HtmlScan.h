#pragma once

#include <lang/String.h>

#include <functional>
#include <string>

namespace pf {

// What a first parse of a page finds, before anything of it is laid out.
struct HtmlScan {
    // As a script reads document.title: the text of the first HTML title
    // element, its white space collapsed and trimmed.
    lang::String title;
};

// Parses the page in memory of its own and checks it against HtmlPage's
// limits on bytes, tags, parse memory, depth, elements, text pieces and style
// text. Throws lang::Exception naming the first limit passed.
HtmlScan scanHtml(const std::string& html);

// Splits text into the pieces that a page lays out: every white-space
// character alone, and every run of other characters.
void splitText(const char* text, const std::function<void(const char*)>& onWord,
               const std::function<void(const char*)>& onSpace);

} // namespace pf
