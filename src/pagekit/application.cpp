/*
 * Turns exceptions into message boxes at two points, the event dispatch in notify() and operations
 * run through runGuarded(); types other than Error and std::exception pass through both. The title
 * and the Qt translator live in function-local statics, created on first use, so the title can be
 * set before an Application exists.
 */
#include "pagekit/application.h"

#include "common/dateformats.h"
#include "common/error.h"
#include "pagekit/dialogs.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <exception>
#include <memory>

namespace dv {
namespace {

QString& titleStore()
{
    static QString title = QStringLiteral("Dorvalis");
    return title;
}

std::unique_ptr<QTranslator>& qtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

void setApplicationTitle(const QString& title)
{
    titleStore() = title;
}
QString applicationTitle()
{
    return titleStore();
}

void showErrorMessage(const QString& message)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // During start-up nothing is active yet but the splash, which stays on top: owned by it, the
    // box is kept above it instead of behind it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // An active window found above ends this at once; otherwise the first visible top-level
        // widget becomes the owner.
        if (owner)
            break;
        if (w->isVisible())
            owner = w;
    }
    Ui::showError(owner, applicationTitle(), message);
}

bool runGuarded(const std::function<void()>& operation)
{
    try {
        operation();
        return true;
    } catch (const Error& e) {
        showErrorMessage(e.message());
    } catch (const std::exception& e) {
        showErrorMessage(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void followArchiveWait(bool waiting)
{
    // Override cursors stack, so one is pushed on the first waiting call only and popped once when
    // the wait ends; repeated calls just process events for about 5 ms at most.
    static bool shown = false;
    if (waiting) {
        if (!shown) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            shown = true;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    } else if (shown) {
        QGuiApplication::restoreOverrideCursor();
        shown = false;
    }
}

bool installQtTranslations(const QLocale& locale)
{
    auto& current = qtTranslator();
    // The old translator is taken out before loading, so after a failed load none is installed.
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // Looks for names such as qtbase_de for a German locale.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Qt keeps only the pointer, so the store owns the translator while it is installed.
    current = std::move(translator);
    return true;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Dorvalis"));
    setApplicationVersion(QStringLiteral(DORVALIS_VERSION));
    installQtTranslations(QLocale());
    // Every date the program writes takes the system's formats from here on.
    dv::dateformats::resetFromLocale();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        showErrorMessage(e.message());
    } catch (const std::exception& e) {
        showErrorMessage(QString::fromLocal8Bit(e.what()));
    }
    // After an error the event is reported as not handled.
    return false;
}

} // namespace dv
