#pragma once

#include <litehtml/litehtml.h>

#include <cstddef>
#include <memory>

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

// An element of litehtml's class Element that draws on the page's budgets.
// litehtml lays the content of a float or a table cell out again for every
// float or cell around it, so its work grows exponentially with their
// nesting; with a budget spent, an element neither matches selectors nor
// lays itself out.
template <class Element>
class BudgetedElement final : public Element {
public:
    BudgetedElement(const std::shared_ptr<litehtml::document>& document, WorkBudget& style, WorkBudget& layout)
        : Element(document), m_style(style), m_layout(layout) {}

    using Element::select;
    int select(const litehtml::css_selector& selector, bool applyPseudo) override {
        return m_style.spend(1) ? Element::select(selector, applyPseudo) : 0;
    }

    int render(int x, int y, int maxWidth, bool secondPass) override {
        if (!m_layout.spend(1 + static_cast<long>(this->get_children_count())))
            return 0;
        return Element::render(x, y, maxWidth, secondPass);
    }

private:
    WorkBudget& m_style;
    WorkBudget& m_layout;
};

} // namespace pf
