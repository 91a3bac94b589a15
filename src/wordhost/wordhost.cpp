/*
 * Carries one word processor document between stored bytes and a live document in the office.
 * m_data holds the bytes stored last, m_made a document made from a template and not stored yet,
 * m_doc the running one, and m_parked the bytes the next activation reloads. ActivateDocument
 * hands the made document or the bytes to the presenter, then prepares and fills what came up;
 * saving and closing bring the content back into m_data. When the office process ends, the live
 * objects are dropped and the host goes on from the last bytes or makes the document again from
 * its template.
 */
#include "wordhost/wordhost.h"

#include "common/datafolder.h"
#include "common/error.h"
#include "wordhost/hostfiles.h"
#include "wordhost/macrotemplate/macrotemplate.h"
#include "wordhost/office/office.h"
#include "wordhost/packagecheck.h"
#include "wordhost/wordformnames.h"
#include "wordhost/zipreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcHost, "dorvalis.wordhost")

namespace wordhost {

namespace {

// An empty directory stays empty, so that joining a name to it gives the relative "a.dot" and not
// "/a.dot" at the root.
QString withSlash(const QString& dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

// What the bytes are, as far as can be told without the office. Throws dv::Error for bytes that
// are no office file at all, a damaged one, or one beyond any real document; the office decides
// about the rest when the document is activated.
std::optional<office::Format> sniffFormat(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        throw dv::Error(QStringLiteral("The stored document is empty."));
    checkPackage(bytes, QStringLiteral("The stored document"));
    static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // No value means recognised but undecided, in contrast to the throw at the end: m_dataFormat
    // then stays empty, and Type() answers 0 until the document runs.
    if (bytes.startsWith(compoundFile))
        return std::nullopt; // a .doc or a .dot
    if (bytes.startsWith("PK\x03\x04")) {
        if (const std::optional<QByteArray> mime = zip::readEntry(bytes, QStringLiteral("mimetype"), 1024)) {
            // Compared whole, because the template's type begins with the document's: a prefix
            // test would take an .ott for an .odt.
            if (mime->trimmed() == "application/vnd.oasis.opendocument.text")
                return office::Format::Odt;
            if (mime->trimmed() == "application/vnd.oasis.opendocument.text-template")
                return office::Format::Ott;
        }
        if (const std::optional<QByteArray> types =
                zip::readEntry(bytes, QStringLiteral("[Content_Types].xml"))) {
            // The main part's content type tells template from document, whatever the file was
            // called. Macro-enabled Word files carry another type, match neither test and end as
            // undecided below.
            if (types->contains("wordprocessingml.template.main+xml"))
                return office::Format::Dotx;
            if (types->contains("wordprocessingml.document.main+xml"))
                return office::Format::Docx;
        }
        return std::nullopt;
    }
    // The byte order mark goes before the blanks: trimmed() does not take it for white space, so
    // in the other order blanks after the mark would stay and hide the "<".
    QByteArray head = bytes.left(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    head = head.trimmed();
    if (head.startsWith("<?xml") || head.startsWith("<office:document"))
        return office::Format::Odt; // flat ODF
    throw dv::Error(QStringLiteral("The stored document is no document of the word processor (neither "
                                   "OpenDocument nor a Word file)."));
}

} // namespace

WordHost::WordHost(QObject* parent)
    : QObject(parent), m_programDir(withSlash(QCoreApplication::applicationDirPath())),
      m_dataDir(dv::userDataFolder()), m_dotFileName(QStringLiteral("MSWordOle.ott"))
{
    // Sets the path for the default name, so the macro calls have one even if SetDotFileName is
    // not called. It needs the three members initialised above.
    updateMacroTemplatePath();
    m_calls.setLostCheck([this] { return officeLost(); });
}

// A document still running is withdrawn from the presenter here, so a presenter given to
// setPresenter has to outlive the host or be replaced with null first. Receivers still connected
// get a last stateChanged if anything was held.
WordHost::~WordHost()
{
    DestroyDocument();
}

// Null selects the built-in m_hiddenPresenter, so the pointer needs no check where it is used. A
// running document is not handed over: the new presenter is the one that will be asked to withdraw
// it.
void WordHost::setPresenter(DocumentPresenter* presenter)
{
    m_presenter = presenter ? presenter : &m_hiddenPresenter;
}

void WordHost::setShownState(TDocState state)
{
    // States below stRunning are not accepted, because State() derives those from what is held and
    // reads m_shown only while m_doc exists.
    if (!m_doc || state < stRunning || state == m_shown)
        return;
    m_shown = state;
    Q_EMIT stateChanged(State());
}

// For a document that is already gone: the presenter is not asked to withdraw it. Empty content
// means that nothing newer could be had, and m_data stays as stored last.
void WordHost::documentLost(const QByteArray& content)
{
    if (!m_doc)
        return;
    m_doc.reset();
    if (!content.isEmpty()) {
        m_data = content;
        // These bytes are newer than the template the document was made from, so it must not be
        // made from there again.
        m_madePath.clear();
    }
    // As after CloseDocument: the next activation starts from what the office held last.
    m_parked = m_data;
    Q_EMIT stateChanged(State());
}

void WordHost::setProgramDir(const QString& dir)
{
    m_programDir = withSlash(dir);
    updateMacroTemplatePath();
}

void WordHost::setDataDir(const QString& dir)
{
    m_dataDir = dir;
    updateMacroTemplatePath();
}

void WordHost::updateMacroTemplatePath()
{
    // The path is composed here and not on demand, so whatever changes the program folder, the
    // data folder or the file name has to call this afterwards.
    m_calls.setMacroTemplatePath(workspaceFilePath(m_programDir, m_dataDir, m_dotFileName));
}

void WordHost::SetDotFileName(const QString& name)
{
    m_dotFileName = name;
    updateMacroTemplatePath();
    const QString path = m_calls.macroTemplatePath();
    try {
        macrotemplate::writeMacroTemplateIfMissing(path);
    } catch (const dv::Error& e) {
        // Filling says so again when it needs the file; the program starts regardless.
        qCWarning(lcHost).noquote() << e.message();
        setNotice(e.message());
        return;
    }
    // An older file is left in place and still used; the user only gets a notice. The notice is
    // cleared further down when the file is neither missing nor older, which removes what an
    // earlier name left.
    if (macrotemplate::isOlderThanOurs(path)) {
        const QString version = macrotemplate::macroTemplateFileVersion(path);
        setNotice(
            QStringLiteral("The macro template %1 is older (version %2) than the program's (version %3); "
                           "remove it to have the program's written.")
                .arg(QDir::toNativeSeparators(path), version.isEmpty() ? QStringLiteral("unknown") : version,
                     macrotemplate::macroTemplateVersion()));
        return;
    }
    setNotice(QString());
}

void WordHost::setNotice(const QString& text)
{
    m_macroTemplateNotice = text;
    if (!text.isEmpty())
        Q_EMIT statusMessage(text);
}

// Only a name without a separator is put into the program's folder: with "/opt/x/", "a.dot"
// becomes "/opt/x/a.dot", while "sub/a.dot" comes back as it is. An empty name gives the folder
// itself, which the isFile() checks of the callers turn down.
QString WordHost::ResolvePath(const QString& FileName) const
{
    if (FileName.contains(QLatin1Char('/')) || FileName.contains(QDir::separator()))
        return FileName;
    return m_programDir + FileName;
}

office::Office& WordHost::officeForUse() const
{
    if (!m_office)
        throw dv::Error(QStringLiteral("The word processor host has no office to work with."));
    return *m_office;
}

bool WordHost::officeLost() const
{
    if (!m_office || !m_office->isRunning())
        return true;
    // A running office is not enough: a restarted one does not have the document. If m_docPid is
    // 100 and the office now runs as 200, the document counts as lost. A made document is checked
    // against m_madePid in madeIsAlive instead.
    return m_doc && m_office->processId() != m_docPid;
}

// For catch blocks that would only log an error: if the office's end is behind it, this throws
// OfficeLost in its place, otherwise it returns and the block carries on.
void WordHost::throwIfOfficeLost(const dv::Error& error) const
{
    if (officeLost())
        throw office::OfficeLost::insteadOf(error);
}

void WordHost::dropIfOfficeLost()
{
    if (!officeLost() || (!m_doc && !m_made))
        return;
    qCWarning(lcHost) << "the office ended; the host keeps the document as it was stored last";
    if (m_doc)
        m_presenter->withdraw(*m_doc);
    // m_data and m_madePath are kept on purpose: a later activation starts from the stored bytes
    // or makes the document again from its template.
    m_doc.reset();
    m_made.reset();
    m_calls.reset();
    Q_EMIT stateChanged(State());
}

void WordHost::NewTemplate()
{
    office::LoadOptions options;
    options.trusted = true;
    // Made and stored before LoadFromBytes discards the held document, so a failure in the office
    // leaves the old one untouched.
    std::unique_ptr<office::Document> doc = officeForUse().newDocument(options);
    const QByteArray bytes = doc->storeToBytes(office::Format::Ott);
    doc.reset();
    LoadFromBytes(bytes);
    // Set last, as LoadFromBytes replaces the format with the one it finds in the bytes.
    m_dataFormat = office::Format::Ott;
}

std::unique_ptr<office::Document> WordHost::makeFromTemplate(const QString& path)
{
    office::LoadOptions options;
    options.asTemplate = true;
    options.trusted = true;
    std::unique_ptr<office::Document> doc = officeForUse().loadFile(path, options);
    const std::optional<office::Format> format = office::formatFromFileName(path);
    if (format && formnames::readsNames(*format)) {
        QFile file(path);
        // The names are matched by position, so they are read while the document is still as
        // loaded. A file that cannot be opened here costs only the names, not the document.
        if (file.open(QIODevice::ReadOnly))
            m_wordFields = formnames::nameFromFile(*doc, file.readAll(), QDir::toNativeSeparators(path));
    }
    return doc;
}

// The document stays in the office until it is activated or stored: storing it and loading the
// bytes again would cost more than the rest of a fill.
void WordHost::NewFromTemplate(const QString& FileName)
{
    const QString path = ResolvePath(FileName);
    // A missing template is no error: nothing happens and the held document stays.
    if (!QFileInfo(path).isFile())
        return;
    checkPackageFile(path, QStringLiteral("The template \"%1\"").arg(QDir::toNativeSeparators(path)));
    // Taken before loading, so that a template changed during or after the load differs from the
    // stamp and remake() notices it.
    const QString stamp = fileStamp(path);
    std::unique_ptr<office::Document> doc = makeFromTemplate(path);
    office::Office& office = officeForUse();
    // The new document carries its template's functions: they answer for the template file
    // without opening it once more.
    if (!m_ties.knows(path, stamp))
        m_ties.remember(path, stamp, templateFunctionsOf(office, m_calls, *doc));
    const office::Format format = doc->format();
    // The old document goes only after the steps on the template have succeeded. It has to go
    // before the members below are set, because DestroyDocument clears m_made, m_madePath and
    // m_dataFormat.
    discardHeld();
    m_made = std::move(doc);
    m_madePath = path;
    m_madeStamp = stamp;
    m_madePid = office.processId();
    m_dataFormat = format;
    Q_EMIT stateChanged(State());
}

void WordHost::rememberTemplateFunctions(const QString& path, const TemplateFunctions& functions)
{
    // The stamp is that of the file at this moment, so the functions passed must be those of the
    // file as it now stands on disk.
    m_ties.remember(path, fileStamp(path), functions);
}

void WordHost::remake()
{
    m_made.reset();
    // The unchanged template is what makes the second document equal to the first. m_made is empty
    // after this error, while m_madePath stays.
    if (fileStamp(m_madePath) != m_madeStamp) {
        throw dv::Error(
            QStringLiteral("The office ended before the document made from %1 was stored, and the "
                           "template has changed since. Make the document again.")
                .arg(QDir::toNativeSeparators(m_madePath)));
    }
    m_made = makeFromTemplate(m_madePath);
    m_madePid = officeForUse().processId();
}

// The office's process may have ended without anyone noticing yet: one call tells.
bool WordHost::madeIsAlive()
{
    if (!m_made || m_made->isClosed() || m_madePid != officeForUse().processId())
        return false;
    try {
        // The answer is not used; the call only has to reach the office. An error while the office
        // still runs is a real one and is passed on, otherwise the caller makes the document
        // again.
        m_made->protectForm();
        return true;
    } catch (const dv::Error&) {
        if (m_office->isRunning())
            throw;
        return false;
    }
}

void WordHost::materialize()
{
    if (!pendingMade())
        return;
    office::Office& office = officeForUse();
    // At most two attempts. If the office ends during the first, m_made is emptied, so
    // madeIsAlive() answers false in the second and remake() runs; a second failure is thrown
    // whatever its cause. m_madePath is cleared only once the bytes are in m_data, so a failed
    // call can be repeated.
    for (int attempt = 0;; ++attempt) {
        try {
            if (!madeIsAlive())
                remake();
            m_data = storeBytes(*m_made);
            break;
        } catch (const dv::Error&) {
            m_made.reset();
            // Once more in a new office when the one that held it has ended.
            if (attempt > 0 || office.isRunning())
                throw;
        }
    }
    m_made.reset();
    m_madePath.clear();
}

void WordHost::discardHeld()
{
    if (!holdsDocument())
        return;
    // CloseDocument stores and parks a running document; DestroyDocument then empties those bytes
    // too, so the next activation finds nothing of the old document in m_parked.
    if (State() > stLoaded)
        CloseDocument();
    DestroyDocument();
}

void WordHost::LoadFromFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw dv::Error(QStringLiteral("The file %1 cannot be opened: %2")
                            .arg(QDir::toNativeSeparators(FileName), file.errorString()));
    }
    LoadFromStream(file);
}

void WordHost::LoadFromStream(QIODevice& Stream)
{
    if (!Stream.isReadable())
        throw dv::Error(QStringLiteral("The document cannot be read from its stream."));
    LoadFromBytes(Stream.readAll());
}

void WordHost::LoadFromBytes(const QByteArray& bytes)
{
    // The parked bytes may be what is loaded: DestroyDocument below empties them.
    const QByteArray data = bytes;
    // The held document goes before the new bytes are judged: when sniffFormat throws, the host is
    // left empty.
    discardHeld();
    const std::optional<office::Format> format = sniffFormat(data);
    m_data = data;
    m_dataFormat = format;
    m_parked.clear();
    // The field names belong to the document just discarded; ActivateDocument reads them anew from
    // the bytes.
    m_wordFields.clear();
    Q_EMIT stateChanged(State());
}

void WordHost::SaveToStream(QIODevice& Stream)
{
    const QByteArray bytes = SaveToBytes();
    // Without a document nothing is written and no error raised, whereas SaveToFile throws in that
    // case.
    if (bytes.isEmpty())
        return;
    if (Stream.write(bytes) != bytes.size())
        throw dv::Error(QStringLiteral("The document could not be written: %1").arg(Stream.errorString()));
}

QByteArray WordHost::SaveToBytes()
{
    if (!holdsDocument())
        return {};
    if (m_doc) {
        watchingOffice([&] {
            // Has to come before storeBytes, or what it changes in a template would be missing
            // from the bytes.
            if (m_doc->type() == 1)
                StoreTemplateFunctions();
            m_data = storeBytes(*m_doc);
            m_dataFormat = m_doc->format();
            m_madePath.clear();
            // The stored form is now the document's: nothing is left unsaved.
            m_doc->setModified(false);
        });
    } else {
        materialize();
    }
    return m_data;
}

void WordHost::SaveToFile(const QString& FileName)
{
    // A running template is written straight to the file in the format its name asks for, and
    // m_data is not renewed. Anything else is written below as the bytes of SaveToBytes, in the
    // document's own format.
    if (m_doc && m_doc->type() == 1) {
        watchingOffice([&] {
            checkWordFormatKeepsTies(FileName);
            StoreTemplateFunctions();
            SaveAsWordFile(FileName, 1);
            m_doc->setModified(false);
        });
        return;
    }
    const QString path = ResolvePath(FileName);
    if (!holdsDocument()) {
        throw dv::Error(
            QStringLiteral("There is no document to save in %1.").arg(QDir::toNativeSeparators(path)));
    }
    const QByteArray bytes = SaveToBytes();
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failed write leaves the former file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw dv::Error(QStringLiteral("The document could not be written to %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

void WordHost::SaveAsWordFile(const QString& FileName, int Format)
{
    if (!m_doc)
        return;
    watchingOffice([&] {
        // The file name's extension picks the family, or the document's own format where it tells
        // none. Format 1 then takes the family's template format, any other number its document
        // format: "a.docx" with 1 is stored as templateFormat(Docx).
        const office::Format family = office::formatFromFileName(FileName).value_or(m_doc->format());
        const office::Format format =
            Format == 1 ? office::templateFormat(family) : office::documentFormat(family);
        const QString path = ResolvePath(FileName);
        // Formats without readable names are written by the office itself; .docx and .dotx pass
        // through memory, because their names are corrected in the bytes.
        if (!formnames::readsNames(format)) {
            m_doc->storeToFile(path, format);
            return;
        }
        const QByteArray bytes = formnames::withNames(*m_doc, m_doc->storeToBytes(format),
                                                      QDir::toNativeSeparators(path), m_wordFields);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            throw dv::Error(QStringLiteral("The document could not be written to %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
    });
}

// The office's Word export drops form field names the document has: they are written back.
QByteArray WordHost::storeBytes(const office::Document& doc) const
{
    QByteArray bytes = doc.storeToBytes();
    if (formnames::readsNames(doc.format()))
        bytes = formnames::withNames(doc, bytes, QStringLiteral("the document"), m_wordFields);
    return bytes;
}

void WordHost::SetTemplatePath(const QString& FileName)
{
    m_templatePath = ResolvePath(FileName);
}

bool WordHost::templateFileExists() const
{
    return !m_templatePath.isEmpty() && QFileInfo(m_templatePath).isFile();
}

void WordHost::ActivateDocument()
{
    if (!holdsDocument() || State() >= stRunning)
        return;
    // After a close, the parked bytes are loaded like new ones. That runs DestroyDocument, so the
    // list of bookmarks and the field names start empty again.
    if (!m_parked.isEmpty())
        LoadFromBytes(m_parked);
    office::Office& office = officeForUse();
    TDocState shown = stRunning;
    m_ownProcedures.reset();
    m_reportedFormFields = -1;
    // Adopting spares a store and a load, but the office may have ended since the document was
    // made, so it is checked first. A presenter that does not adopt gets bytes, for which
    // materialize() stores the made document.
    if (pendingMade() && m_presenter->adopts()) {
        if (!madeIsAlive())
            remake();
        m_doc = m_presenter->adopt(std::move(m_made), shown);
    } else {
        materialize();
        office::LoadOptions options;
        options.trusted = true;
        m_doc = m_presenter->present(office, m_data, options, shown);
        // Loading from bytes loses the Word names again, while an adopted document got them in
        // makeFromTemplate.
        if (formnames::readsNames(m_doc->format()))
            watchingOffice([&] {
                m_wordFields = formnames::nameFromFile(*m_doc, m_data, QStringLiteral("the document"));
            });
    }
    // A running document must not report a state below stRunning, since that would look like one
    // merely loaded; a lower answer from the presenter is raised.
    m_shown = shown < stRunning ? stRunning : shown;
    connect(m_doc.get(), &office::Document::modifiedChanged, this,
            [this](bool modified) { Q_EMIT savedChanged(!modified); });
    // Needed before prepareDocument runs, because officeLost() compares this id as soon as m_doc
    // is set.
    m_docPid = office.processId();
    Q_EMIT stateChanged(State());
    watchingOffice([&] { prepareDocument(); });
}

// The steps of an activation after the document came up in the office.
void WordHost::prepareDocument()
{
    // Protection is lifted before the bookmarks are filled and, if ReadDocReadOnly asks for it,
    // put back before the form fields are. Failing at either is only logged, unless the office has
    // ended.
    if (m_doc->protectForm()) {
        try {
            m_doc->setProtectForm(false);
        } catch (const dv::Error& e) {
            throwIfOfficeLost(e);
            qCWarning(lcHost).noquote() << e.message();
        }
    }
    // QFileInfo compares the files and not the text, so another spelling of the same path does not
    // attach the template again. Templates themselves get none.
    if (m_doc->type() == 0 && templateFileExists() &&
        QFileInfo(m_doc->attachedTemplate()) != QFileInfo(m_templatePath))
        m_doc->setAttachedTemplate(m_templatePath);
    ReadBookMarksList();
    // The office marks a document changed for loading it (a document made from a Word template),
    // attaching its template or protecting it. Only what a fill wrote counts, so that the user is
    // asked to save a filled document and nothing else.
    const bool fill = m_fillOnActivate && m_doc->type() == 0;
    bool filled = false;
    if (m_doc->type() == 0) {
        if (fill)
            filled = changesDocument([this] { FillBookMarks(); });
        ReadFormFields();
    }
    if (ReadDocReadOnly()) {
        try {
            if (!m_doc->protectForm())
                m_doc->setProtectForm(true);
        } catch (const dv::Error& e) {
            throwIfOfficeLost(e);
            qCWarning(lcHost).noquote() << e.message();
        }
    }
    // The call stands left of the || so that it runs even when the bookmarks already changed
    // something; the other way round, filled being true would skip the form fields.
    if (fill)
        filled = changesDocument([this] { FillFormFields(); }) || filled;
    else if (m_doc->type() == 0)
        FillFormFields();
    m_doc->refreshModified();
    if (m_doc->isModified() != filled)
        m_doc->setModified(filled);
    // The request holds for one activation. It is not reached when a step above throws, so the
    // next activation fills again.
    m_fillOnActivate = false;
}

bool WordHost::changesDocument(const std::function<void()>& step)
{
    // The flag is cleared first, so that finding it set afterwards can only come from the step.
    // Its earlier value is lost, and the caller has to combine the results of several steps
    // itself.
    m_doc->refreshModified();
    if (m_doc->isModified())
        m_doc->setModified(false);
    step();
    m_doc->refreshModified();
    return m_doc->isModified();
}

void WordHost::closeRunning(bool keepContent)
{
    if (!m_doc)
        return;
    if (keepContent) {
        // A failed store does not stop the closing: m_data keeps its older bytes, m_madePath stays
        // set, and the document is withdrawn all the same.
        try {
            m_data = storeBytes(*m_doc);
            m_dataFormat = m_doc->format();
            m_madePath.clear();
        } catch (const dv::Error& e) {
            qCWarning(lcHost).noquote() << "closing the document:" << e.message();
        }
    }
    m_presenter->withdraw(*m_doc);
    m_doc.reset();
}

void WordHost::CloseDocument()
{
    if (!holdsDocument())
        return;
    closeRunning(true);
    try {
        // Covers a document made from a template and not stored yet, so that the bytes parked
        // below are its own.
        materialize();
    } catch (const dv::Error& e) {
        qCWarning(lcHost).noquote() << "closing the document:" << e.message();
    }
    m_parked = m_data;
    Q_EMIT stateChanged(State());
}

void WordHost::DestroyDocument()
{
    // Asked before anything is cleared, since afterwards nothing is held and the signal would not
    // be sent. Changes not stored before are dropped, as closeRunning(false) does not store.
    const bool held = holdsDocument();
    closeRunning(false);
    m_made.reset();
    m_madePath.clear();
    m_data.clear();
    m_dataFormat.reset();
    m_parked.clear();
    if (!m_bookMarksList.isEmpty()) {
        m_bookMarksList.clear();
        markBookMarksListChanged();
    }
    if (held)
        Q_EMIT stateChanged(State());
}

bool WordHost::IsSaved() const
{
    // Counts as saved whenever no document runs, also for one made from a template that has not
    // been stored yet.
    if (!m_doc)
        return true;
    return !m_doc->isModified();
}

TDocState WordHost::State() const
{
    if (m_doc)
        return m_shown;
    return holdsDocument() ? stLoaded : stEmpty;
}

int WordHost::Type() const
{
    if (m_doc)
        return m_doc->type();
    // 1 stands for a template and 0 for a document. Bytes whose format is undecided, such as a
    // .dot, answer 0 until the office has opened them.
    return m_dataFormat && office::isTemplate(*m_dataFormat) ? 1 : 0;
}

std::optional<office::Format> WordHost::storedFormat() const
{
    if (m_doc)
        return m_doc->format();
    return m_dataFormat;
}

void WordHost::SetBookMarksList(const dv::StringList& list)
{
    m_bookMarksList.assign(list);
    markBookMarksListChanged();
}

void WordHost::ChangeBookMarksList(const std::function<void(dv::StringList&)>& change)
{
    // Counts as a change even if the function leaves the list as it was; if it throws, the list is
    // not marked.
    change(m_bookMarksList);
    markBookMarksListChanged();
}

void WordHost::markBookMarksListChanged()
{
    // Set before the signal, so that receivers asking BookMarksListChanged() already see the
    // change.
    m_bookMarksListChanged = true;
    Q_EMIT bookMarksListChanged();
}

} // namespace wordhost
