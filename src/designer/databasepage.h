#pragma once

#include "pagekit/page.h"

class QStackedWidget;

namespace dv {

// The DB page (TabDB)
class DatabasePage : public Page
{
    Q_OBJECT
public:
    explicit DatabasePage(PageHost& host, QWidget* parent = nullptr);

    QString pageName() const override { return QStringLiteral("&Database"); }
    int helpContext() const override { return 3; }
    int subPage() const override;
    void enter() override;
    void leave() override;

private:
    QStackedWidget* PageDB;
};

} // namespace dv
