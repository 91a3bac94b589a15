#pragma once

#include "pagekit/page.h"

class QStackedWidget;

namespace dv {

// The Utils page (TabUtils)
class UtilsPage : public Page
{
    Q_OBJECT
public:
    explicit UtilsPage(PageHost& host, QWidget* parent = nullptr);

    QString pageName() const override { return QStringLiteral("Utilis"); }
    int helpContext() const override { return 0; }
    int subPage() const override;
    void enter() override;
    void leave() override;

private:
    QStackedWidget* PageUtils;
};

} // namespace dv
