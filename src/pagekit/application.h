#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>
#include <functional>

namespace dv {

// The application title: the main window's caption as the form defines it, also the title of the
// general error display.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// The general error display: a message box with the text, titled with the application title, a stop
// icon and OK. The operation that failed has ended; the message loop goes on.
void showErrorMessage(const QString& message);

// Runs an operation and shows what it lets through in the general error display. Command dispatch
// catches here, in our own frames: Qt's widget libraries are built without exceptions, so an error
// unwinding through a menu's or button's activation would skip their guards. False when it failed.
bool runGuarded(const std::function<void()>& operation);

// While a statement waits for another program's lock on the archive: the busy cursor, and the
// window keeps painting (no user input is taken meanwhile). Installed by the main window.
void followArchiveWait(bool waiting);

// Loads Qt's own translations for the locale's language (message-box buttons), replacing earlier ones.
// False when there are none for it (English needs none).
bool installQtTranslations(const QLocale& locale);

// The program's QApplication: the event boundary where any error an event handler let through
// reaches the general error display.
class Application : public QApplication
{
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace dv
