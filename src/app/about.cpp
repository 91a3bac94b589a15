/*
 * Lays out a small fixed-size dialog with the program's icon, title, version, maker lines and an
 * OK button, centred on the primary screen. The version label starts empty; event() fills it when
 * the dialog is shown or activated. The text comes from versionText(), which checks the built-in
 * version string and gives empty text if it is malformed.
 */
#include "app/about.h"

#include "pagekit/application.h"
#include "pagekit/images.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The object name lets the widget be found by name; the parent owns the label.
QLabel* label(const QString& text, QWidget* parent, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(321, 225);

    auto* icon = label(QString(), this, "ProgramIcon");
    icon->setPixmap(dv::images::programPixmap(48));
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);

    auto* product = label(dv::applicationTitle(), this, "ProductName");
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    product->setFont(big);
    m_version = label(QString(), this, "Version");

    auto* grid = new QGridLayout;
    // The icon spans the three rows that hold the name label, the title and the version beside it.
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(label(QStringLiteral("Product Name"), this, "ProductNameLabel"), 0, 1);
    grid->addWidget(product, 1, 1);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(label(QStringLiteral("Version"), this, "VersionLabel"));
    versionRow->addWidget(m_version, 1);
    grid->addLayout(versionRow, 2, 1);

    auto* maker = new QVBoxLayout;
    maker->setSpacing(2);
    maker->addWidget(label(QStringLiteral("Copyright \u00a9 2024"), this, "Copyright"));
    maker->addWidget(label(QStringLiteral("The Dorvalis developers"), this, "Maker"));
    maker->addWidget(label(QStringLiteral("dorvalis@example.org"), this, "Comments"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(maker);
    layout->addStretch(1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    // The available geometry leaves out task bars and docks. Without a screen the position is left
    // to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString TAboutBox::versionText()
{
    const QStringList parts = QStringLiteral(DORVALIS_VERSION).split(u'.');
    if (parts.size() != 4)
        return {};
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || numbers[i] < 0 || numbers[i] > 0xFFFF)
            return {};
    }
    return QString::asprintf("%d.%d.%d.%d", numbers[0], numbers[1], numbers[2], numbers[3]);
}

bool TAboutBox::event(QEvent* event)
{
    // Show is handled too, so the text is there even if the window is never activated. The event
    // still goes on to QDialog.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        m_version->setText(versionText());
    return QDialog::event(event);
}
