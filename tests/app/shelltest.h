#pragma once

// What the shell's GUI tests share: a workspace folder, the test main with the program's own
// QApplication (so the general error display is the real one), and a page double.

#include "../common/testrun.h"
#include "pagekit/application.h"
#include "app/mainwindow.h"
#include "pagekit/page.h"
#include "pagekit/dialogs.h"
#include "common/error.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#define DV_GUI_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QStandardPaths::setTestModeEnabled(true);                                                            \
        dv::Application app(argc, argv);                                                                     \
        dv::Ui::setInteractive(false);                                                                       \
        TestClass test;                                                                                      \
        return dvtest::exec(&test, argc, argv);                                                              \
    }

// A fresh folder standing for the program's folder.
struct Workspace
{
    QTemporaryDir dir;
    QString programFile(const QString& name = QStringLiteral("dorvalis")) const { return dir.filePath(name); }
    // The program's help files as the build puts them next to the program, named after name.
    void copyHelpFiles(const QString& name) const
    {
        for (const char* suffix : {"", "_DEU", "_RUS"}) {
            const QString from =
                QStringLiteral(DORVALIS_SOURCE_DIR "/resources/help/help%1.html").arg(suffix);
            QFile::copy(from, dir.filePath(name + QLatin1String(suffix) + QStringLiteral(".html")));
        }
    }
};

// The names of the main window's actions that are enabled after an idle update.
inline QStringList enabledActions(TMainWindow& window)
{
    window.updateActions();
    QStringList names;
    for (const QAction* a : window.actions()) {
        if (a->isEnabled())
            names << a->objectName();
    }
    names.sort();
    return names;
}

inline QString commandName(dv::Command c)
{
    static const char* const names[] = {"NewFolder", "New",     "Open",  "Close", "Delete", "Save",
                                        "Cancel",    "Refresh", "First", "Prior", "Next",   "Last"};
    return QLatin1String(names[int(c)]);
}

// Test double of a page for the shell's own tests: it has a tree, and its Save,
// Cancel and Delete rules are switches the test sets. It records what ran.
class PageDouble : public dv::Page
{
public:
    PageDouble(dv::PageHost& host, const QString& name) : dv::Page(host), m_name(name)
    {
        setObjectName(QStringLiteral("PageDouble"));
        tree = new QTreeWidget(this);
        tree->setObjectName(QStringLiteral("TreeDouble"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tree);
    }

    QString pageName() const override { return m_name; }
    int helpContext() const override { return 2; }
    int subPage() const override { return 0; }
    void enter() override { log << QStringLiteral("enter"); }
    void leave() override { log << QStringLiteral("leave"); }
    bool commandEnabled(dv::Command c) override { return enabled.contains(c); }
    void runCommand(dv::Command c) override
    {
        log << QStringLiteral("run ") + commandName(c);
        if (onRun)
            onRun(c);
    }
    QTreeWidget* moveTree() override { return tree; }
    bool closesOnLeave() override { return closes; }

    QSet<dv::Command> enabled;
    bool closes = false;
    QStringList log;
    std::function<void(dv::Command)> onRun;
    QTreeWidget* tree;

private:
    QString m_name;
};

// A page factory putting a double at one index and the program's pages elsewhere.
inline TMainWindow::PageFactory withDouble(int index, PageDouble** made)
{
    return [index, made](int i, dv::PageHost& host) -> dv::Page* {
        if (i == index) {
            *made = new PageDouble(host, QStringLiteral("Double"));
            return *made;
        }
        return nullptr;
    };
}
