#include "designer/databasepage.h"

#include "pagekit/subpages.h"

namespace dv {

DatabasePage::DatabasePage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabDB"));
    setWindowTitle(QStringLiteral("Database"));
    PageDB = makeSubPages(this, "PageDB", {"TabFields", "TabQueries", "TabLinks"});
}

int DatabasePage::subPage() const
{
    return PageDB->currentIndex();
}

// InitDB: the designer tree comes with the designer. The main window set Updating before entering;
// the designer clears it once its tree is built.
void DatabasePage::enter()
{
    host().Updating = false;
}

// UninitDB
void DatabasePage::leave()
{
    PageDB->setCurrentIndex(0);
}

} // namespace dv
