#pragma once

#include <QStackedWidget>
#include <initializer_list>

namespace dv {

// A page control with hidden tabs filling page: one empty tab sheet per name, in order, sheet 0 shown.
QStackedWidget* makeSubPages(QWidget* page, const char* controlName,
                             std::initializer_list<const char*> sheets);

} // namespace dv
