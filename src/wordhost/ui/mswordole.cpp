#include "wordhost/ui/mswordole.h"

#include "wordhost/office/frame.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <qdrawutil.h>

static void initResource()
{
    Q_INIT_RESOURCE(wordhostui);
}

Q_LOGGING_CATEGORY(lcHostUi, "dorvalis.wordhost.ui")

namespace wordhost {

namespace {

// Verb numbers of our verb list; the standard ones are negative.
constexpr int kVerbEdit = 0;
constexpr int kVerbOpen = 1;
constexpr int kVerbShow = -1;
constexpr int kVerbOpenStandard = -2;
constexpr int kVerbHide = -3;
constexpr int kVerbUiActivate = -4;
constexpr int kVerbInPlaceActivate = -5;
constexpr int kVerbPrimary = -65536;

} // namespace

// Shows the host's documents: in place in an office frame made in the control's native window,
// or in the office's own window where that is impossible or the Open verb asked for it.
class TMSWordOle::Embedding : public DocumentPresenter
{
public:
    explicit Embedding(TMSWordOle& owner) : m_owner(owner) {}
    ~Embedding() override
    {
        dropFrame();
        dropOwnWindow();
    }

    std::unique_ptr<office::Document> present(office::Office& office, const QByteArray& bytes,
                                              const office::LoadOptions& options, TDocState& shown) override
    {
        const bool ownWindow = m_owner.m_openOnce || m_owner.m_showMode == ShowMode::OwnWindow;
        m_owner.m_openOnce = false;
        if (m_owner.m_showMode == ShowMode::Hidden && !ownWindow)
            return HiddenPresenter().present(office, bytes, options, shown);
        if (!ownWindow) {
            try {
                return showInPlace(office, bytes, options, shown);
            } catch (const office::EmbeddingError& e) {
                // Shown in the office's own window instead; the status bar says why.
                m_owner.m_inPlaceFailure = e.message();
                Q_EMIT m_owner.m_host->statusMessage(
                    TMSWordOle::tr("The document opens in the office's own window: %1").arg(e.message()));
            }
        }
        shown = stOpen;
        try {
            return showInOwnWindow(office, bytes, options);
        } catch (const office::EmbeddingError&) {
            // An office without windows: it runs the document, nobody sees it.
        }
        office::LoadOptions o = options;
        o.hidden = false;
        return office.loadBytes(bytes, o);
    }

    void withdraw(office::Document&) override
    {
        dropFrame();
        dropOwnWindow();
    }

    // The frame in our window, when the document is shown in place.
    office::EmbeddedFrame* frame() const { return m_frame.get(); }
    office::EmbeddedFrame* ownWindow() const { return m_ownWindow.get(); }

    // A press on a widget of ours while the office's window has the keyboard: the keys follow the
    // click. Nobody else moves the X input focus there: the office's window lies inside ours, and
    // without a window manager a click moves no focus at all.
    void pressedOn(QWidget* widget)
    {
        if (withKeyboard())
            takeKeyboardBack(widget->window());
    }

    bool showsDocument() const { return m_frame || m_ownWindow; }

    // The shown document's frame when the office's window has the keyboard; null otherwise.
    office::EmbeddedFrame* withKeyboard() const
    {
        for (office::EmbeddedFrame* shown : {m_frame.get(), m_ownWindow.get()}) {
            if (shown && shown->hasKeyboard())
                return shown;
        }
        return nullptr;
    }

private:
    // In a window of the office's own, with the same interception as in place: its Save and Close
    // (also its close button) are ours, and the host hears when the office closes it.
    std::unique_ptr<office::Document> showInOwnWindow(office::Office& office, const QByteArray& bytes,
                                                      const office::LoadOptions& options)
    {
        dropOwnWindow();
        // Over our window, as large as it is.
        const QWidget* top = m_owner.window();
        const QRect over = top->isVisible() ? top->frameGeometry() : QRect(0, 0, 960, 720);
        const qreal scale = m_owner.devicePixelRatio();
        office::EmbeddedFrame::OwnWindow window;
        window.placement = QRect((QPointF(over.topLeft()) * scale).toPoint(), over.size() * scale);
        auto frame = std::make_unique<office::EmbeddedFrame>(office, window);
        connectFrame(*frame);
        std::unique_ptr<office::Document> doc = frame->loadBytes(bytes, options);
        m_ownWindow = std::move(frame);
        return doc;
    }

    void connectFrame(office::EmbeddedFrame& frame)
    {
        QObject::connect(&frame, &office::EmbeddedFrame::saveRequested, &m_owner, &TMSWordOle::saveRequested);
        QObject::connect(&frame, &office::EmbeddedFrame::closeRequested, &m_owner,
                         &TMSWordOle::closeRequested);
        QObject::connect(&frame, &office::EmbeddedFrame::shortcutPressed, &m_owner,
                         [this](QKeyCombination key) { runShortcut(key); });
        QObject::connect(&frame, &office::EmbeddedFrame::viewLost, &m_owner,
                         [this, f = &frame](office::ViewLoss, const QString& message) {
                             if (f == m_ownWindow.get())
                                 ownWindowLost(message);
                             else
                                 viewLost(message);
                         });
    }

    void ownWindowLost(const QString& message)
    {
        qCInfo(lcHostUi).noquote() << "the document's own window went away:" << message;
        const QByteArray content = m_ownWindow->contentAtLoss();
        m_ownWindow.release()->deleteLater();
        m_owner.m_host->documentLost(content);
        if (!message.isEmpty())
            Q_EMIT m_owner.m_host->statusMessage(message);
    }

    void dropOwnWindow()
    {
        if (!m_ownWindow)
            return;
        m_ownWindow->close();
        m_ownWindow.reset();
    }

    std::unique_ptr<office::Document> showInPlace(office::Office& office, const QByteArray& bytes,
                                                  const office::LoadOptions& options, TDocState& shown)
    {
        dropFrame();
        m_owner.m_inPlaceFailure.clear();
        const QString reason =
            !m_owner.m_simulatedRefusal.isEmpty()
                ? m_owner.m_simulatedRefusal
                : office::EmbeddedFrame::unavailableReason(QGuiApplication::platformName());
        if (!reason.isEmpty())
            throw office::EmbeddingError(reason);
        QWidget* area = m_owner.viewArea();
        m_owner.placeViewArea();
        area->show();
        auto frame = std::make_unique<office::EmbeddedFrame>(office, area->winId(), m_owner.viewPixelSize());
        connectFrame(*frame);
        std::unique_ptr<office::Document> doc;
        try {
            doc = frame->loadBytes(bytes, options);
        } catch (...) {
            frame.reset();
            area->hide();
            throw;
        }
        m_frame = std::move(frame);
        shown = stUIActive;
        return doc;
    }

    // A key of ours typed while the office had the keyboard: the action of the window with that
    // shortcut, as if typed into our window.
    void runShortcut(QKeyCombination key)
    {
        const QKeySequence typed(key);
        QWidget* window = m_owner.window();
        for (QAction* action : window->findChildren<QAction*>()) {
            if (!action->isEnabled() || !action->shortcuts().contains(typed))
                continue;
            action->trigger();
            return;
        }
    }

    void viewLost(const QString& message)
    {
        qCInfo(lcHostUi).noquote() << "the shown document went away:" << message;
        const QByteArray content = m_frame ? m_frame->contentAtLoss() : QByteArray();
        // The frame is cleaned up already; it goes once its signal has returned.
        if (m_frame)
            m_frame.release()->deleteLater();
        if (m_owner.m_viewArea)
            m_owner.m_viewArea->hide();
        if (m_owner.isActiveWindow() || office::EmbeddedFrame::keyboardIsNowhere())
            takeKeyboardBack();
        m_owner.m_host->documentLost(content);
        if (!message.isEmpty())
            Q_EMIT m_owner.m_host->statusMessage(message);
    }

    void dropFrame()
    {
        if (!m_frame)
            return;
        const bool ours = m_owner.isActiveWindow();
        m_frame->close();
        m_frame.reset();
        if (m_owner.m_viewArea)
            m_owner.m_viewArea->hide();
        if (ours)
            takeKeyboardBack();
    }

    // The X input focus was on the office's window, which is gone (or which the user left): without
    // this the keys would go nowhere until the user clicks into our window.
    void takeKeyboardBack(QWidget* top = nullptr)
    {
        if (!top)
            top = m_owner.window();
        if (!top || !top->isVisible())
            return;
        top->activateWindow();
        // Qt's own request carries its last event time, which the office's later focus change
        // makes the X server ignore.
        office::EmbeddedFrame::giveKeyboardTo(top->winId());
    }

    TMSWordOle& m_owner;
    std::unique_ptr<office::EmbeddedFrame> m_frame;
    std::unique_ptr<office::EmbeddedFrame> m_ownWindow;
};

TMSWordOle::TMSWordOle(QWidget* parent)
    : QWidget(parent), m_host(new WordHost(this)), m_embedding(std::make_unique<Embedding>(*this))
{
    initResource();
    resize(121, 121);
    setFocusPolicy(Qt::StrongFocus);
    // Its own colour, not the parent's.
    setAutoFillBackground(false);
    m_color = palette().color(QPalette::Button);
    m_emptyPicture.load(QStringLiteral(":/wordhost/books.png"));
    m_host->setPresenter(m_embedding.get());
    connect(m_host, &WordHost::stateChanged, this, &TMSWordOle::stateChanged);
    qApp->installEventFilter(this);
}

bool TMSWordOle::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() || !m_embedding->showsDocument())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_embedding->pressedOn(widget);
        break;
    case QEvent::Show:
        // A dialog of ours is about to take the keyboard (its window is not mapped yet): the office's
        // view gets it back once our window is active again.
        if (widget->isWindow() && widget->isModal() && widget != window() && m_embedding->withKeyboard())
            m_keyboardBeforeDialog = true;
        break;
    case QEvent::WindowActivate:
        if (widget == window() && std::exchange(m_keyboardBeforeDialog, false)) {
            // After Qt has done its part of the activation.
            QTimer::singleShot(0, this, [this] {
                if (m_host->State() == stUIActive || m_host->State() == stOpen)
                    runVerb(kVerbShow);
            });
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

TMSWordOle::~TMSWordOle()
{
    qApp->removeEventFilter(this);
    // The document goes before anything the control owns.
    m_host->DestroyDocument();
    m_host->setPresenter(nullptr);
}

void TMSWordOle::setShowMode(ShowMode mode)
{
    m_showMode = mode;
}

office::EmbeddedFrame* TMSWordOle::embeddedFrame() const
{
    return m_embedding->frame();
}

office::EmbeddedFrame* TMSWordOle::ownWindowFrame() const
{
    return m_embedding->ownWindow();
}

QWidget* TMSWordOle::viewArea()
{
    if (!m_viewArea) {
        m_viewArea = new QWidget(this);
        m_viewArea->setObjectName(QStringLiteral("ViewArea"));
        m_viewArea->setAttribute(Qt::WA_DontCreateNativeAncestors);
        m_viewArea->setAttribute(Qt::WA_NativeWindow);
        m_viewArea->setFocusProxy(this);
        m_viewArea->hide();
        placeViewArea();
    }
    return m_viewArea;
}

void TMSWordOle::placeViewArea()
{
    if (!m_viewArea)
        return;
    const int b = borderWidth();
    m_viewArea->setGeometry(rect().adjusted(b, b, -b, -b));
    if (office::EmbeddedFrame* frame = m_embedding->frame(); frame && !frame->isGone())
        frame->resize(viewPixelSize());
}

QSize TMSWordOle::viewPixelSize() const
{
    const int b = borderWidth();
    return (size() - QSize(2 * b, 2 * b)).expandedTo(QSize(1, 1)) * devicePixelRatio();
}

void TMSWordOle::stateChanged(TDocState state)
{
    const TDocState before = m_lastState;
    m_lastState = state;
    if (state < stOpen)
        m_keyboardBeforeDialog = false;
    update();
    if (state == stUIActive && before != stUIActive) {
        setFocus(Qt::OtherFocusReason);
        if (office::EmbeddedFrame* frame = m_embedding->frame(); frame && isActiveWindow())
            frame->giveFocus();
        Q_EMIT activated();
    } else if (before == stUIActive && state != stUIActive) {
        Q_EMIT deactivated();
    }
}

QList<TMSWordOle::Verb> TMSWordOle::verbs() const
{
    if (m_host->State() == stEmpty)
        return {};
    return {{tr("&Edit"), kVerbEdit}, {tr("&Open"), kVerbOpen}};
}

void TMSWordOle::DoVerb(int Verb)
{
    if (Verb > 0) {
        const QList<TMSWordOle::Verb> list = verbs();
        if (Verb >= list.size())
            throw dv::Error(QStringLiteral("Invalid object verb"));
        runVerb(list.at(Verb).number);
    } else {
        runVerb(Verb == kVerbPrimary ? kVerbEdit : Verb);
    }
}

void TMSWordOle::runVerb(int number)
{
    switch (number) {
    case kVerbHide:
        m_host->CloseDocument();
        return;
    case kVerbOpen:
    case kVerbOpenStandard:
        if (m_host->State() < stRunning) {
            m_openOnce = true;
            m_host->ActivateDocument();
            m_openOnce = false;
        }
        return;
    case kVerbEdit:
    case kVerbShow:
    case kVerbUiActivate:
    case kVerbInPlaceActivate:
    default:
        m_host->ActivateDocument();
        if (office::EmbeddedFrame* frame = m_embedding->frame())
            frame->giveFocus();
        else if (office::EmbeddedFrame* own = m_embedding->ownWindow())
            own->giveFocus();
        return;
    }
}

void TMSWordOle::activateByUser()
{
    // A document in the office's own window: that window comes to the front.
    if (m_host->State() == stOpen) {
        if (office::EmbeddedFrame* own = m_embedding->ownWindow())
            own->giveFocus();
        return;
    }
    if (m_host->State() >= stRunning)
        return;
    try {
        m_host->ActivateDocument();
    } catch (const dv::Error& e) {
        Q_EMIT errorOccurred(e.message());
    }
}

void TMSWordOle::SetBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    placeViewArea();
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
    placeViewArea();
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
    // Inside the edge, the office's view covers the rest.
    if (state == stUIActive && m_embedding->frame())
        return;
    if (!m_emptyPicture.isNull())
        p.drawImage(inside, m_emptyPicture);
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
}

void TMSWordOle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeViewArea();
    Q_EMIT resized();
}

void TMSWordOle::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (office::EmbeddedFrame* frame = m_embedding->frame(); frame && m_host->State() == stUIActive) {
        frame->giveFocus();
        return;
    }
    update();
    if (m_autoActivate == aaGetFocus && m_host->State() == stLoaded) {
        // After the focus change has been delivered: activation may take a while.
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                activateByUser();
        });
    }
}

void TMSWordOle::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TMSWordOle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TMSWordOle::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (m_autoActivate == aaDoubleClick)
        activateByUser();
    else
        Q_EMIT doubleClicked();
}

void TMSWordOle::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && m_autoActivate != aaManual) {
        event->accept();
        activateByUser();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMSWordOle::contextMenuEvent(QContextMenuEvent* event)
{
    const QList<TMSWordOle::Verb> list = verbs();
    if (m_autoVerbMenu && !list.isEmpty() && m_host->State() < stUIActive) {
        QMenu menu(this);
        for (int i = 0; i < list.size(); ++i) {
            QAction* item = menu.addAction(list.at(i).name);
            connect(item, &QAction::triggered, this, [this, i] {
                try {
                    DoVerb(i);
                } catch (const dv::Error& e) {
                    Q_EMIT errorOccurred(e.message());
                }
            });
        }
        menu.exec(event->globalPos());
        event->accept();
        return;
    }
    if (m_popupMenu) {
        m_popupMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

TMSWordOle::ShowMode TMSWordOle::showModeFor(const QString& platformName, bool officeHasWindows)
{
    if (!officeHasWindows)
        return ShowMode::Hidden;
    return office::EmbeddedFrame::unavailableReason(platformName).isEmpty() ? ShowMode::InPlace
                                                                            : ShowMode::OwnWindow;
}

} // namespace wordhost
