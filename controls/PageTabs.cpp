#include "controls/PageTabs.h"

#include <QTabBar>

namespace crivex {

namespace {

// A title of up to this many characters is never cut.
constexpr int WholeTitleLength = 12;

class PageTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize minimumTabSizeHint(int index) const override
    {
        return tabText(index).size() <= WholeTitleLength ? tabSizeHint(index) : QTabBar::minimumTabSizeHint(index);
    }
};

} // namespace

PageTabs::PageTabs(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new PageTabBar(this));
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(false);
}

} // namespace crivex
