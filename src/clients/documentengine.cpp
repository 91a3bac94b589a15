// The documents tab's fills without the office: a new document from a template, and Refresh
// bookmarks of a stored document that is not open. Whatever the engine leaves alone goes the
// office's way as before.

#include "clients/documenttab.h"

#include "archive/dataset.h"
#include "pagekit/archiverows.h"
#include "trees/trees.h"
#include "wordhost/documentmaker.h"
#include "wordhost/macrocalls.h"
#include "wordhost/ui/mswordole.h"
#include "wordhost/zipreader.h"

#include <QDir>
#include <QFileInfo>

namespace dv {

namespace {

wordhost::Converter converterOf(PageHost& host, wordhost::WordHost& word)
{
    return wordhost::DocumentMaker::officeConverter([&host, &word]() -> office::Office& {
        host.waitForOffice();
        if (!word.office())
            throw Error(QStringLiteral("The word processor host has no office to work with."));
        return *word.office();
    });
}

// The engine's document, taken by take (which may refuse it); nothing, and why in the log, when the
// engine leaves it to the office.
std::optional<wordhost::FilledDocument> engineFill(wordhost::DocumentMaker& maker, PageHost& host,
                                                   wordhost::WordHost& word, const wordhost::Resolve& resolve,
                                                   const std::function<void(const QByteArray&)>& take)
{
    maker.setConverter(converterOf(host, word));
    if (!maker.engineCanFill())
        return std::nullopt;
    try {
        wordhost::FilledDocument made = maker.fillByEngine(resolve);
        take(made.bytes);
        return made;
    } catch (const Error& e) {
        qCInfo(lcFilling).noquote() << "the engine leaves the document of"
                                    << QDir::toNativeSeparators(maker.templatePath())
                                    << "to the office:" << e.message();
        return std::nullopt;
    }
}

} // namespace

bool DocumentTab::newByEngine(const QString& templateFileName)
{
    m_newByEngine = false;
    m_newFilled = false;
    wordhost::WordHost& word = MSWordOle->host();
    const QString path = word.ResolvePath(templateFileName);
    if (!QFileInfo(path).isFile())
        return false;
    wordhost::DocumentMaker maker(path);
    const std::optional<wordhost::FilledDocument> made = engineFill(
        maker, m_host, word, [this](const StringList& ties) { return resolveTies(ties); },
        [&word](const QByteArray& bytes) { word.LoadFromBytes(bytes); });
    if (!made)
        return false;
    // The office shows it without opening the template for its ties once more.
    word.rememberTemplateFunctions(path, *maker.templateFunctions());
    qCInfo(lcFilling).noquote() << "the engine made the new document of" << QDir::toNativeSeparators(path);
    m_newByEngine = true;
    m_newFilled = made->changed;
    return true;
}

bool DocumentTab::refillStoredByEngine()
{
    TTreeData* record = documentRecord(commandNode());
    if (!record || record->ReadOnly == 1 || documentOpen() || !m_dataset)
        return false;
    moveToDocumentRow(*record);
    const QByteArray stored = m_dataset->field(QStringLiteral("Document_Blob")).asBytes();
    if (stored.isEmpty())
        return false;
    wordhost::WordHost& word = MSWordOle->host();
    const QString templatePath =
        word.ResolvePath(m_dataset->field(QStringLiteral("Template_FileName")).asString());
    // What the bytes are decides the engine's family; a binary Word file stays the office's.
    QString name;
    if (wordhost::zip::readEntry(stored, QStringLiteral("mimetype"), 1024).value_or(QByteArray()).trimmed() ==
        "application/vnd.oasis.opendocument.text")
        name = QStringLiteral("stored.odt");
    else if (wordhost::zip::readEntry(stored, QStringLiteral("[Content_Types].xml")))
        name = QStringLiteral("stored.docx");
    else
        return false;
    wordhost::DocumentMaker maker(templatePath, stored, name);
    const std::optional<wordhost::FilledDocument> made = engineFill(
        maker, m_host, word, [this](const StringList& ties) { return resolveTies(ties); },
        [](const QByteArray&) {});
    if (!made)
        return false;
    if (!datasetEditing())
        m_dataset->edit();
    m_dataset->setFieldValue(QStringLiteral("Document_Blob"), made->bytes);
    m_dataset->post();
    // What the host still holds of it is older than the row now.
    if (m_hostDocument == record->ID_Document) {
        MSWordOle->DestroyDocument();
        m_hostDocument = 0;
    }
    qCInfo(lcFilling).noquote() << "the engine filled the stored document" << record->Name << "again";
    updateFrozen();
    return true;
}

} // namespace dv
