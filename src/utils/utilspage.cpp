#include "utils/utilspage.h"

#include "pagekit/subpages.h"

namespace dv {

UtilsPage::UtilsPage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabUtils"));
    setWindowTitle(QStringLiteral("Utils"));
    PageUtils = makeSubPages(this, "PageUtils", {"TabCopy", "TabImport", "TabExport"});
}

int UtilsPage::subPage() const
{
    return PageUtils->currentIndex();
}

// InitUtils: the list of utilities and the two client trees come with copying clients.
void UtilsPage::enter() {}

// UninitUtils
void UtilsPage::leave()
{
    PageUtils->setCurrentIndex(0);
}

} // namespace dv
