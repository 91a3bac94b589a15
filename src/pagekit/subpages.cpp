/*
 * Builds a stack of empty, named pages that fills a given widget through a layout without margins.
 */
#include "pagekit/subpages.h"

#include <QVBoxLayout>

namespace dv {

QStackedWidget* makeSubPages(QWidget* page, const char* controlName,
                             std::initializer_list<const char*> sheets)
{
    auto* control = new QStackedWidget(page);
    control->setObjectName(QLatin1String(controlName));
    for (const char* name : sheets) {
        // Created without a parent: addWidget makes the stack its owner, so it goes when page
        // goes.
        auto* sheet = new QWidget;
        sheet->setObjectName(QLatin1String(name));
        control->addWidget(sheet);
    }
    control->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    return control;
}

} // namespace dv
