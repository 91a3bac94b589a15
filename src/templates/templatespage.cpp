#include "templates/templatespage.h"

#include "app/subpages.h"

namespace dv {

TemplatesPage::TemplatesPage(PageHost& host, QWidget* parent) : Page(host, parent)
{
    setObjectName(QStringLiteral("TabVorlage"));
    setWindowTitle(QStringLiteral("Vorlage"));
    PageTemplates = makeSubPages(this, "PageTemplates", {"TabNew", "TabEdit"});
}

int TemplatesPage::subPage() const
{
    return PageTemplates->currentIndex();
}

// InitTemplates: the library's statement and tree come with the template library.
void TemplatesPage::enter() {}

// UninitTemplates
void TemplatesPage::leave()
{
    PageTemplates->setCurrentIndex(0);
}

} // namespace dv
