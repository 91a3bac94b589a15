/*
 * Registers the picture's resource, centres a fixed-size window on the primary screen and paints
 * the picture scaled to it, or a plain colour when the picture did not load.
 */
#include "app/splash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

// The resources live in a static library: registering them here keeps the linker from dropping them.
static void loadResources()
{
    Q_INIT_RESOURCE(dorvalis);
}

TFSplash::TFSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Must precede the pixmap, whose ":/" path is found only among registered resources.
    loadResources();
    m_picture = QPixmap(QStringLiteral(":/dorvalis/splash.jpg"));
    setObjectName(QStringLiteral("FSplash"));
    // paintEvent covers the whole rectangle either way, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(400, 250);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_picture.isNull())
        p.fillRect(rect(), QColor(0x1d, 0x3b, 0x63));
    else
        p.drawPixmap(rect(), m_picture);
}
