#pragma once

#include "app/page.h"

class QStackedWidget;

namespace dv {

// The Templates page (TabVorlage)
class TemplatesPage : public Page
{
    Q_OBJECT
public:
    explicit TemplatesPage(PageHost& host, QWidget* parent = nullptr);

    QString pageName() const override { return QStringLiteral("Templates"); }
    int helpContext() const override { return 2; }
    int subPage() const override;
    void enter() override;
    void leave() override;

private:
    QStackedWidget* PageTemplates;
};

} // namespace dv
