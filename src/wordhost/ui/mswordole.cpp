#include "wordhost/ui/mswordole.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

static void initResource()
{
    Q_INIT_RESOURCE(wordhostui);
}

namespace wordhost {

TMSWordOle::TMSWordOle(QWidget* parent) : QWidget(parent), m_host(new WordHost(this))
{
    initResource();
    resize(121, 121);
    setFocusPolicy(Qt::StrongFocus);
    // Its own colour, not the parent's.
    setAutoFillBackground(false);
    m_color = palette().color(QPalette::Button);
    m_emptyPicture.load(QStringLiteral(":/wordhost/books.png"));
    connect(m_host, &WordHost::stateChanged, this, [this] { update(); });
}

TMSWordOle::~TMSWordOle()
{
    // The document goes before anything the control owns.
    m_host->DestroyDocument();
}

void TMSWordOle::SetBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    update();
}

void TMSWordOle::SetSizeMode(TSizeMode mode)
{
    if (mode == m_sizeMode)
        return;
    m_sizeMode = mode;
    update();
}

void TMSWordOle::SetIconic(bool value)
{
    // Only a held document has an aspect to switch.
    if (m_host->State() == stEmpty || value == m_iconic)
        return;
    m_iconic = value;
    update();
}

void TMSWordOle::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TMSWordOle::SetCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    m_ctl3D = value;
    update();
}

int TMSWordOle::borderWidth() const
{
    if (m_borderStyle == bsNone)
        return 0;
    return m_ctl3D ? 2 : 1;
}

void TMSWordOle::paintEvent(QPaintEvent*)
{
    const TDocState state = m_host->State();
    // The office's window covers the control while the document is shown in place.
    if (state == stUIActive)
        return;
    QPainter p(this);
    const QRect all = rect();
    const QBrush fill(m_color);
    if (m_borderStyle == bsNone)
        p.fillRect(all, fill);
    else if (m_ctl3D)
        qDrawShadePanel(&p, all, palette(), true, 2, &fill);
    else
        qDrawPlainRect(&p, all, palette().color(QPalette::WindowText), 1, &fill);

    const int b = borderWidth();
    const QRect inside = all.adjusted(b, b, -b, -b);
    // The document opened in the office's own window.
    if (state == stOpen)
        p.fillRect(inside, QBrush(palette().color(QPalette::WindowText), Qt::BDiagPattern));

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = inside;
        option.backgroundColor = m_color;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }

    if (!m_emptyPicture.isNull())
        p.drawImage(all, m_emptyPicture);
}

void TMSWordOle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

void TMSWordOle::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TMSWordOle::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace wordhost
