#pragma once

// The word processor host without its window: holds one document or template in its stored form
// (the bytes of its office file), makes documents from templates, stores them, and prepares a
// document every time it is activated: lifts the protection, re-attaches its template, reads the
// template's ties, fills it through the macro template, protects it again and settles its saved
// flag. The documents tab, the template workspace and dorvalis-cli fill all go through this class.
//
// The office runs the document only between ActivateDocument and CloseDocument (State stRunning
// or above); otherwise the host keeps its bytes (stLoaded). Every call to the office is
// synchronous and raises dv::Error on failure. When the office has ended, the operation that met
// it fails with a message saying so, the host keeps the bytes it held before the document was
// activated, and the next operation starts a new office.
//
// Use it from the thread that owns it; the office's notices arrive through its event loop.

#include "common/error.h"
#include "common/stringlist.h"
#include "fill/ooxml/wordforms.h"
#include "wordhost/filling.h"
#include "wordhost/macrocalls.h"
#include "wordhost/presenter.h"
#include "wordhost/templateties.h"

#include <QByteArray>
#include <QIODevice>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace wordhost {

class WordHost;

// Asks the owner for fill values: Source is the host's BookMarksList (bookmark name=function
// key), Dest an empty list the owner fills with name=value lines, each with its kind (FillKind)
// in the object slot.
using TConvertList =
    std::function<void(WordHost* Sender, const dv::StringList& Source, dv::StringList& Dest)>;

class WordHost : public QObject
{
    Q_OBJECT

public:
    explicit WordHost(QObject* parent = nullptr);
    // Discards the document.
    ~WordHost() override;

    // The office of this program process, shared by every host; not owned. It must outlive the
    // documents of this host (DestroyDocument before the office goes).
    void setOffice(office::Office* office) { m_office = office; }
    office::Office* office() const { return m_office; }

    // Showing the document on activation; not owned, and it must outlive the documents it shows.
    // Null restores the host's own (hidden).
    void setPresenter(DocumentPresenter* presenter);
    // For a presenter: the document is now shown otherwise (opened in the office's own window,
    // back in place, or no longer shown).
    void setShownState(TDocState state);
    // For a presenter: the office closed the shown document on its own. content: its bytes at that
    // moment; when empty the host keeps what was stored last. The host is then stLoaded.
    void documentLost(const QByteArray& content);

    // The folder names without a folder are resolved against (the program's folder at start).
    QString programDir() const { return m_programDir; }
    void setProgramDir(const QString& dir);
    // Where the macro template goes when the program's folder cannot be written.
    QString dataDir() const { return m_dataDir; }
    void setDataDir(const QString& dir);

    // The macro template's file name. Setting it writes the program's macro template there when
    // no file is (an existing one is never replaced) and checks the file's version.
    QString DotFileName() const { return m_dotFileName; }
    void SetDotFileName(const QString& name);
    // Where the macro template is looked for.
    QString macroTemplatePath() const { return m_calls.macroTemplatePath(); }
    // What the last SetDotFileName has to say for the status bar (an older file in place, a file
    // that could not be written); empty when all is well. Also sent as statusMessage().
    QString macroTemplateNotice() const { return m_macroTemplateNotice; }

    const TConvertList& OnGetBookMarks() const { return m_onGetBookMarks; }
    void SetOnGetBookMarks(TConvertList handler) { m_onGetBookMarks = std::move(handler); }

    // FileName itself when it names a folder, else the program's folder followed by FileName.
    QString ResolvePath(const QString& FileName) const;

    // --- The document's lifecycle ---------------------------------------------------------------

    // A new, empty template (ODF) in the host.
    void NewTemplate();
    // A new document made from the template file, in the template's family of formats (.ott gives
    // .odt, .dot .doc, .dotx .docx). A file that does not exist leaves the host as it was; so does
    // a damaged one or one beyond any real document, with dv::Error.
    void NewFromTemplate(const QString& FileName);
    void LoadFromFile(const QString& FileName);
    // The stream's content from its position to its end. Whatever the host held is discarded
    // first; bytes that are no office file, a damaged one or one beyond any real document
    // (packagecheck.h) leave the host empty and raise dv::Error.
    void LoadFromStream(QIODevice& Stream);
    void LoadFromBytes(const QByteArray& bytes);
    // Writes the stored form at the stream's position; nothing while the host is empty. A running
    // template gets its generated functions first. A running document counts as saved afterwards.
    void SaveToStream(QIODevice& Stream);
    QByteArray SaveToBytes();
    // The document as a PDF file: the running document as it stands, else what the host holds
    // (opened for the export alone, its macros off). Raises dv::Error on an empty host.
    QByteArray ExportPdf();
    // A running template is stored by the office as a template file with its functions; anything
    // else is written in its stored form. Raises dv::Error on an empty host (no file is touched).
    void SaveToFile(const QString& FileName);
    // Format 1 a template, 0 a document, in the format the file name's suffix names or else in the
    // document's family. Only while the office runs the document.
    void SaveAsWordFile(const QString& FileName, int Format);
    void SetTemplatePath(const QString& FileName);
    QString TemplatePath() const { return m_templatePath; }
    // Brings the document up in the office and prepares it (see the class comment). Does nothing
    // when the host is empty or the document already runs.
    void ActivateDocument();
    // Ends the office's work on the document; its bytes stay (ParkedData) for the next activation.
    // Never throws.
    void CloseDocument();
    // Discards the document without saving; the host becomes empty. Never throws.
    void DestroyDocument();
    // The document's saved flag as the office last reported it (no call to the office); true when
    // nothing runs.
    bool IsSaved() const;
    // The running document; null otherwise. For the host and its tests; pages use the calls below.
    office::Document* DocumentObject() const { return m_doc.get(); }
    // Whether the office runs the document now.
    bool IsRunning() const { return m_doc != nullptr; }
    // The running document's bookmarks in document order; none when nothing runs.
    QStringList Bookmarks() const;
    // Marks the running document as changed (a store that failed), so that Close asks again.
    void MarkUnsaved();
    // The running document's Basic modules ("Library.Module") that storing it in a Word format
    // would drop: all but the Word macros it was read with and the generated BookMarksList and
    // DocReadOnly. None when nothing runs.
    QStringList MacrosDroppedByWordFormat() const;
    // The tied bookmarks that storing the running template in the Word format of the file name
    // would rename (Word refuses spaces, names over 40 characters and some signs), each with the
    // name the file would hold (empty when that cannot be told). None for ODF and when nothing runs.
    QList<std::pair<QString, QString>> BookmarksRenamedByWordFormat(const QString& FileName);
    // Renames a bookmark of the running document and moves its tie along.
    void RenameBookmark(const QString& Name, const QString& NewName);
    TDocState State() const;
    // 1 for a template, 0 for a document; for a document that does not run, what its bytes say
    // when that is known, else 0.
    int Type() const;
    // The format the document is stored in; unknown for bytes loaded and not yet activated.
    std::optional<office::Format> storedFormat() const;

    bool FillOnActivate() const { return m_fillOnActivate; }
    void SetFillOnActivate(bool fill) { m_fillOnActivate = fill; }
    // Bookmark name=function key lines. Every change sets BookMarksListChanged.
    const dv::StringList& BookMarksList() const { return m_bookMarksList; }
    void SetBookMarksList(const dv::StringList& list);
    void ChangeBookMarksList(const std::function<void(dv::StringList&)>& change);
    bool BookMarksListChanged() const { return m_bookMarksListChanged; }
    const QByteArray& ParkedData() const { return m_parked; }
    // DocReadOnly as the last activation read it.
    bool DocReadOnly() const { return m_docReadOnly; }
    // A template file's functions read without the office (the document maker's): activations
    // take them instead of opening the file, until it changes.
    void rememberTemplateFunctions(const QString& path, const TemplateFunctions& functions);

    // --- The filling protocol (run by ActivateDocument and the template saves) ------------------

    FillValues& values() { return m_values; }
    void ReadBookMarksList();
    void FillBookMarks();
    void FillTables();
    void FillLinks();
    void ReadFormFields();
    void FillFormFields();
    bool ReadDocReadOnly();
    void StoreTemplateFunctions();
    // A function returning Value in module ThisDocument of the template's Standard library, and a
    // user-defined document property of the same name for the Word formats, which keep no macros.
    // Only for a running template.
    void WriteDocumentFunction(const QString& Name, const QString& Value);

Q_SIGNALS:
    void stateChanged(wordhost::TDocState state);
    // The office's saved flag of the running document changed.
    void savedChanged(bool saved);
    void bookMarksListChanged();
    // A text for the status bar.
    void statusMessage(const QString& text);

private:
    bool holdsDocument() const { return m_doc || m_made || !m_madePath.isEmpty() || !m_data.isEmpty(); }
    // A document made from a template that has no bytes yet: it waits in the office (m_made), or
    // is made again from its template when that office has ended.
    bool pendingMade() const { return m_data.isEmpty() && !m_madePath.isEmpty(); }
    std::unique_ptr<office::Document> makeFromTemplate(const QString& path);
    QByteArray storeBytes(const office::Document& doc) const;
    void remake();
    bool madeIsAlive();
    // Gives a pending made document its bytes.
    void materialize();
    void discardHeld();
    const QStringList& ownProcedures();
    // ownProcedures after the template's current hooks were taken into the document.
    const QStringList& hookProcedures();
    // Throws dv::Error, before anything is written, when saving the template in the file's Word
    // format would lose a tied bookmark.
    void checkWordFormatKeepsTies(const QString& FileName);
    office::Office& officeForUse() const;
    void updateMacroTemplatePath();
    void setNotice(const QString& text);
    void markBookMarksListChanged();
    void prepareDocument();
    // Whether the step changed the document, whatever the office had marked before it.
    bool changesDocument(const std::function<void()>& step);
    void runMacroProtocol(const QList<std::pair<QString, QVariantList>>& calls, const QString& hook);
    std::optional<QString> readTemplateFunction(const QString& name);
    bool templateFileExists() const;
    void closeRunning(bool keepContent);
    // After a failure: when the office has ended, the dead document is dropped (the host keeps
    // the bytes it had) so that the next operation starts afresh.
    void dropIfOfficeLost();
    // Whether the office that holds the running document has ended (or was started anew).
    bool officeLost() const;
    // A step that ignores its failures must not ignore the office's end: raises OfficeLost then.
    void throwIfOfficeLost(const dv::Error& error) const;
    template <class F> void watchingOffice(F&& f);

    office::Office* m_office = nullptr;
    HiddenPresenter m_hiddenPresenter;
    DocumentPresenter* m_presenter = &m_hiddenPresenter;

    QByteArray m_data;
    std::optional<office::Format> m_dataFormat;
    std::unique_ptr<office::Document> m_doc;
    qint64 m_docPid = 0;
    TDocState m_shown = stRunning;
    std::unique_ptr<office::Document> m_made;
    QString m_madePath;
    QString m_madeStamp;
    qint64 m_madePid = 0;
    std::optional<QStringList> m_ownProcedures;
    QByteArray m_parked;

    QString m_programDir;
    QString m_dataDir;
    QString m_dotFileName;
    QString m_macroTemplateNotice;
    QString m_templatePath;
    TConvertList m_onGetBookMarks;

    bool m_fillOnActivate = false;
    dv::StringList m_bookMarksList;
    bool m_bookMarksListChanged = false;
    bool m_docReadOnly = false;
    // How many form fields the document reported in this activation; -1 before it did.
    int m_reportedFormFields = -1;
    FillValues m_values;
    // The form fields of the Word file the document was last loaded or made from.
    QList<fill::ooxml::WordFormField> m_wordFields;

    MacroCalls m_calls;
    TemplateTiesReader m_ties;
};

template <class F> void WordHost::watchingOffice(F&& f)
{
    try {
        f();
    } catch (const office::OfficeLost&) {
        if (officeLost())
            dropIfOfficeLost();
        throw;
    } catch (const dv::Error& e) {
        if (!officeLost())
            throw;
        dropIfOfficeLost();
        // A call that met an office started anew meanwhile says less than this.
        qCWarning(lcHost).noquote() << "the office ended:" << e.message();
        throw office::OfficeLost::insteadOf(e);
    }
}

} // namespace wordhost
