#pragma once

#include "HtmlPage.h"

#include <litehtml/litehtml.h>

#include <strings.h>

#include <cstddef>
#include <memory>
#include <string>

namespace pf {

// Work a page may cause; once it is spent, whatever asks for more is skipped
// and the page is refused.
class WorkBudget {
public:
    explicit WorkBudget(long units) : m_left(units) {}

    bool spend(long units) {
        m_left -= units;
        return m_left >= 0;
    }
    bool spent() const { return m_left < 0; }

private:
    long m_left;
};

// The budgets of one page.
struct PageBudgets {
    WorkBudget style;
    WorkBudget layout;
    WorkBudget paint;
    WorkBudget tableCells;
};

// A span attribute's value as litehtml may read it: decimal digits from 1 to
// most (whatever a page gives, which litehtml would read with atoi).
std::string boundedSpan(const char* value, long most);

// Spends the budgets on the grids litehtml is about to make for every table
// under root (anonymous ones included): false when they are spent, and no
// grid may be made.
bool spendOnTables(const litehtml::element::ptr& root, PageBudgets& budgets);

// An element of litehtml's class Element that draws on the page's budgets.
// litehtml lays the content of a float or a table cell out again for every
// float or cell around it, so its work grows exponentially with their
// nesting; with a budget spent, an element neither matches selectors nor
// lays itself out. A table's grid costs its cells, spans filled out.
template <class Element>
class BudgetedElement final : public Element {
public:
    BudgetedElement(const std::shared_ptr<litehtml::document>& document, PageBudgets& budgets)
        : Element(document), m_budgets(budgets) {}

    using Element::select;
    int select(const litehtml::css_selector& selector, bool applyPseudo) override {
        return m_budgets.style.spend(1) ? Element::select(selector, applyPseudo) : 0;
    }

    void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override {
        if (name && value && strcasecmp(name, "colspan") == 0)
            Element::set_attr(name, boundedSpan(value, HtmlPage::MAX_COLSPAN).c_str());
        else if (name && value && strcasecmp(name, "rowspan") == 0)
            Element::set_attr(name, boundedSpan(value, HtmlPage::MAX_ROWSPAN).c_str());
        else
            Element::set_attr(name, value);
    }

    // The root's init makes every table's grid: they are paid for first.
    void init() override {
        if (!this->parent() && !spendOnTables(this->shared_from_this(), m_budgets))
            return;
        Element::init();
    }

    int render(int x, int y, int maxWidth, bool secondPass) override {
        long cost = 1 + static_cast<long>(this->get_children_count());
        if (this->m_grid)
            cost += static_cast<long>(this->m_grid->rows_count()) * this->m_grid->cols_count();
        if (!m_budgets.layout.spend(cost))
            return 0;
        return Element::render(x, y, maxWidth, secondPass);
    }

private:
    PageBudgets& m_budgets;
};

} // namespace pf
