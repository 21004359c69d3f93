#include "BudgetedElement.h"

#include <litehtml/iterators.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace pf {

namespace {

long spanOf(const litehtml::element::ptr& cell, const char* name) {
    const char* value = cell->get_attr(name, "1");
    return std::max(1L, std::strtol(value, nullptr, 10));
}

// Rows and columns of the grid litehtml makes for the table, walked as it
// walks them; the columns at most what it makes (each row's own spans and
// those of the cells above reaching into it).
void gridOf(const litehtml::element::ptr& table, long& rows, long& columns, bool& rowsSpanned) {
    litehtml::go_inside_table inside;
    litehtml::table_rows_selector rowSelector;
    litehtml::table_cells_selector cellSelector;
    litehtml::elements_iterator rowIterator(table, &inside, &rowSelector);
    // Columns that spans from above stop covering, by row.
    std::map<long, long> ending;
    long reaching = 0;
    rows = columns = 0;
    rowsSpanned = false;
    for (litehtml::element::ptr row = rowIterator.next(false); row; row = rowIterator.next(false)) {
        const auto ends = ending.find(rows);
        if (ends != ending.end()) {
            reaching -= ends->second;
            ending.erase(ends);
        }
        long width = reaching;
        litehtml::elements_iterator cellIterator(row, &inside, &cellSelector);
        for (litehtml::element::ptr cell = cellIterator.next(); cell; cell = cellIterator.next()) {
            const long colspan = spanOf(cell, "colspan");
            const long rowspan = spanOf(cell, "rowspan");
            width += colspan;
            if (rowspan > 1) {
                rowsSpanned = true;
                reaching += colspan;
                ending[rows + rowspan] += colspan;
            }
        }
        columns = std::max(columns, width);
        ++rows;
    }
}

} // namespace

std::string boundedSpan(const char* value, long most) {
    const char* p = value;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\f' || *p == '\r')
        ++p;
    if (*p == '+')
        ++p;
    long span = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        span = std::min(most, span * 10 + (*p - '0'));
    return std::to_string(std::max(1L, span));
}

bool spendOnTables(const litehtml::element::ptr& root, PageBudgets& budgets) {
    std::vector<litehtml::element::ptr> stack = {root};
    while (!stack.empty()) {
        const litehtml::element::ptr element = stack.back();
        stack.pop_back();
        const litehtml::style_display display = element->get_display();
        if (display == litehtml::display_table || display == litehtml::display_inline_table) {
            long rows = 0;
            long columns = 0;
            bool rowsSpanned = false;
            gridOf(element, rows, columns, rowsSpanned);
            const long cells = std::min(rows * columns, HtmlPage::MAX_TABLE_CELLS + 1);
            // Placing each cell below a span looks at every row above it.
            const long placing = rowsSpanned ? cells * (rows / 16) : 0;
            if (!budgets.tableCells.spend(cells) || !budgets.layout.spend(cells + placing))
                return false;
        }
        for (size_t i = element->get_children_count(); i-- > 0;)
            stack.push_back(element->get_child(static_cast<int>(i)));
    }
    return true;
}

} // namespace pf
