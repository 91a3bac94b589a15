#pragma once

#include <QDialog>

class QLabel;

// TAboutBox: product, version and maker. The version text is made anew each time the dialog is activated.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // "%d.%d.%d.%d" of the program's four version numbers; "" when they cannot be read.
    static QString versionText();

protected:
    bool event(QEvent* event) override;

private:
    QLabel* m_version;
};
