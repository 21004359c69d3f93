/*
 * Checks page text against HtmlPage's limits before litehtml sees it, and picks out the first HTML
 * title. The size and '<' counts come first because they are cheap. Gumbo then parses into a
 * ParseArena, which caps the memory the parse may take and frees it all at once. An iterative walk
 * then counts elements, depth, words and spaces, and style bytes and brace nesting, throwing at
 * the first limit passed. The arena lives until scanHtml returns, so the tree it walks stays valid
 * throughout.
 */
#include "HtmlScan.h"

#include "HtmlPage.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

namespace pf {

namespace {

// Formats the message with the limit and throws, so callers need no return after it.
[[noreturn]] void refuse(const char* pattern, int limit) {
    lang::throwError(lang::Exception(lang::Format(pattern, limit)));
}

// Every block the parser takes, freed together when the scan ends: gumbo
// frees its tree recursively, which a deep page would run off the stack
// with, and it cannot stop when memory runs short. Past the limit the
// allocator jumps back out of the parser.
struct ParseArena {
    // The header is aligned to max_align_t, so the memory right after it (block + 1) is aligned
    // for any type gumbo stores there.
    struct alignas(alignof(std::max_align_t)) Block {
        Block* next;
    };

    Block* blocks = nullptr;
    size_t bytes = 0;
    std::jmp_buf full;

    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena() {
        while (blocks) {
            Block* next = blocks->next;
            std::free(blocks);
            blocks = next;
        }
    }
};

void* allocate(void* userdata, size_t size) {
    ParseArena* arena = static_cast<ParseArena*>(userdata);
    // The check is written as a subtraction so it cannot overflow. bytes never exceeds the limit,
    // since it grows only after this check. Headers are not counted.
    if (size > HtmlPage::MAX_PARSE_BYTES - arena->bytes)
        std::longjmp(arena->full, 1);
    ParseArena::Block* block = static_cast<ParseArena::Block*>(std::malloc(sizeof(ParseArena::Block) + size));
    if (!block)
        std::longjmp(arena->full, 1);
    arena->bytes += size;
    block->next = arena->blocks;
    arena->blocks = block;
    // Gumbo gets the memory just past the header. The header only links the block into the arena.
    return block + 1;
}

// Freeing does nothing. Every block is freed by the arena's destructor, so gumbo's own recursive
// frees never run.
void release(void*, void*) {}

// No C++ object lives between the jump's two ends; null when the arena ran full.
GumboOutput* parse(const std::string& html, ParseArena& arena) {
    // With max_errors 0, gumbo keeps no list of parse errors.
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = allocate;
    options.deallocator = release;
    options.userdata = &arena;
    options.max_errors = 0;
    // setjmp returns 0 on the way in. A longjmp from allocate brings it back with 1, and the
    // caller then refuses the page while the arena frees what was taken.
    if (setjmp(arena.full))
        return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The element's own text, as the text of its text children.
std::string childText(const GumboElement& element) {
    std::string text;
    for (unsigned i = 0; i < element.children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(element.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            text += child->v.text.text;
    }
    return text;
}

// Whitespace is dropped at both ends, and any run of it between non-space characters becomes one
// space. Example: "  A \n B  " becomes "A B".
lang::String collapsed(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isSpace(text[i]))
            out += text[i];
        else if (!out.empty() && i + 1 < text.size() && !isSpace(text[i + 1]))
            out += ' ';
    }
    return lang::String().assign(out.data(), static_cast<unsigned>(out.size()));
}

// How deep the braces of style text go, strings and comments included: a
// count that can only come out higher than the style sheet's own nesting.
int braceNesting(const std::string& style) {
    // An unmatched '}' never takes the depth below zero. Example: "a{b{}}c{" gives 2.
    int depth = 0;
    int deepest = 0;
    for (char c : style) {
        if (c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == '}' && depth > 0)
            --depth;
    }
    return deepest;
}

} // namespace

// Words are maximal runs of non-space characters, and each whitespace character is reported alone.
// Example: "a  b" gives onWord("a"), onSpace(" "), onSpace(" "), onWord("b").
void splitText(const char* text, const std::function<void(const char*)>& onWord,
               const std::function<void(const char*)>& onSpace) {
    std::string word;
    for (const char* p = text; *p; ++p) {
        if (!isSpace(*p)) {
            word += *p;
            continue;
        }
        if (!word.empty())
            onWord(word.c_str());
        word.clear();
        const char space[2] = {*p, 0};
        onSpace(space);
    }
    if (!word.empty())
        onWord(word.c_str());
}

HtmlScan scanHtml(const std::string& html) {
    // The size is checked first, so the later work is bounded by MAX_BYTES.
    if (html.size() > static_cast<size_t>(HtmlPage::MAX_BYTES))
        refuse("Page larger than {0,d} bytes", HtmlPage::MAX_BYTES);
    // Every tag starts with '<', so this count is an upper bound on the tags, found without
    // parsing.
    if (std::count(html.begin(), html.end(), '<') > HtmlPage::MAX_TAGS)
        refuse("Page with more than {0,d} tags", HtmlPage::MAX_TAGS);
    ParseArena arena;
    const GumboOutput* output = parse(html, arena);
    if (!output)
        refuse("Page takes more than {0,d} bytes to parse", HtmlPage::MAX_PARSE_BYTES);

    HtmlScan scan;
    bool titled = false;
    int elements = 0;
    int pieces = 0;
    int styleBytes = 0;
    // One callback counts both words and spaces against a single limit.
    const auto count = [&pieces](const char*) {
        if (++pieces > HtmlPage::MAX_TEXT_PIECES)
            refuse("Page with more than {0,d} words and spaces", HtmlPage::MAX_TEXT_PIECES);
    };
    // Depth first in document order, without recursion.
    std::vector<std::pair<const GumboNode*, int>> stack = {{output->document, 0}};
    while (!stack.empty()) {
        const GumboNode* node = stack.back().first;
        const int depth = stack.back().second;
        stack.pop_back();
        const GumboVector* children = nullptr;
        int childDepth = depth;
        switch (node->type) {
        case GUMBO_NODE_DOCUMENT:
            children = &node->v.document.children;
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            // The document node is at depth 0, and an element's children sit one deeper. An
            // element is refused when its own depth, depth + 1, passes MAX_DEPTH. Text nodes add
            // no depth.
            if (depth + 1 > HtmlPage::MAX_DEPTH)
                refuse("Page nested deeper than {0,d} elements", HtmlPage::MAX_DEPTH);
            if (++elements > HtmlPage::MAX_ELEMENTS)
                refuse("Page with more than {0,d} elements", HtmlPage::MAX_ELEMENTS);
            const GumboElement& element = node->v.element;
            childDepth = depth + 1;
            // Only the first title in the HTML namespace is used, so an SVG title is skipped.
            if (element.tag == GUMBO_TAG_TITLE && element.tag_namespace == GUMBO_NAMESPACE_HTML && !titled) {
                titled = true;
                scan.title = collapsed(childText(element));
            }
            // Style bytes are summed over every style element. Nesting is judged for each element
            // on its own.
            if (element.tag == GUMBO_TAG_STYLE) {
                const std::string style = childText(element);
                styleBytes += static_cast<int>(style.size());
                if (styleBytes > HtmlPage::MAX_STYLE_BYTES)
                    refuse("Page with more than {0,d} bytes of style", HtmlPage::MAX_STYLE_BYTES);
                if (braceNesting(style) > HtmlPage::MAX_STYLE_NESTING)
                    refuse("Page style nested deeper than {0,d} braces", HtmlPage::MAX_STYLE_NESTING);
            }
            children = &element.children;
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            // Text, whitespace and CDATA are all split, and every piece counts toward
            // MAX_TEXT_PIECES.
            splitText(node->v.text.text, count, count);
            break;
        default:
            break;
        }
        if (!children)
            continue;
        // Children are pushed last to first, so the walk visits them in document order.
        for (unsigned i = children->length; i-- > 0;)
            stack.emplace_back(static_cast<const GumboNode*>(children->data[i]), childDepth);
    }
    return scan;
}

} // namespace pf
