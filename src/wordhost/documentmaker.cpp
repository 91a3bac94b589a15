/*
 * Makes a filled document from a template, or fills a stored document again, by one of two routes.
 * engineCanFill examines the files once and keeps the outcome: an engine state that later fills
 * only read, or the reason for a refusal. fill tries the engine first and turns to the office,
 * through a WordHost, when the engine refuses or fails with a dv::Error. On both routes the
 * owner's Resolve callback turns the ties into the values to write. Converted linked files are
 * cached for the whole process behind a mutex.
 */
#include "wordhost/documentmaker.h"

#include "common/error.h"
#include "wordhost/filling.h"
#include "wordhost/hostfiles.h"
#include "wordhost/macrocalls.h"
#include "wordhost/office/office.h"
#include "wordhost/packagecheck.h"
#include "wordhost/templatefacts.h"
#include "wordhost/wordhost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>

#include <exception>

namespace wordhost {

namespace {

// Empty unless a test has set a loader, in which case checkEngine calls it in place of
// fill::Template::load. Access is not locked, so it has to be set before makers are used on other
// threads.
DocumentMaker::EngineLoader& engineLoader()
{
    static DocumentMaker::EngineLoader loader;
    return loader;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw dv::Error(
            QStringLiteral("The file %1 cannot be read: %2").arg(native(path), file.errorString()));
    return file.readAll();
}

// Looks at the last suffix only and ignores case: "Letter.OTT" is a template name,
// "letter.dotx.docx" is not.
bool isTemplateName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("ott") || suffix == QLatin1String("dotx");
}

// Linked files converted once per version of the file, for every maker of the process. No lock is
// held while converting: the office's thread may be filling itself meanwhile.
struct Conversion
{
    QString stamp;
    // Empty when the converter skipped the file. That answer is cached too, so a file that could
    // not be converted is not tried again until its stamp changes.
    std::optional<QByteArray> bytes;
};
constexpr qsizetype kConversionsKept = 64;
QMutex s_conversionsLock;
QHash<QString, Conversion> s_conversions;

std::optional<QByteArray> convertedOnce(const Converter& converter, const QString& path, fill::Family into)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The family is part of the key because the same file may be wanted as Odf by one document and
    // in the other family by another.
    const QString key = absolute + QLatin1Char('\n') + QString::number(int(into));
    // Taken before the conversion. If the file changes meanwhile, the result is stored under the
    // old stamp and the next call converts again.
    const QString stamp = fileStamp(absolute);
    {
        QMutexLocker lock(&s_conversionsLock);
        const auto known = s_conversions.constFind(key);
        // An empty stamp never matches, so a file without one is converted on each call.
        if (known != s_conversions.cend() && !stamp.isEmpty() && known->stamp == stamp)
            return known->bytes;
    }
    // Two threads that miss at the same time both convert, and the later insert replaces the
    // earlier one. If the converter throws, nothing is stored.
    Conversion made{stamp, converter(absolute, into)};
    QMutexLocker lock(&s_conversionsLock);
    // A few linked files serve many documents; more than these are not worth keeping all.
    if (s_conversions.size() >= kConversionsKept)
        s_conversions.clear();
    s_conversions.insert(key, made);
    return made.bytes;
}

// The arrays the filling macros get, read back into the engine's answers, so that the rules of
// what gets written stay those of filling.cpp.
fill::Answers answersOfArrays(FillValues& values)
{
    fill::Answers answers;
    // The macro arrays count from 1: slot 0 is skipped, and so are slots that hold no valid value.
    // An array of size 3 gives at most the items 1 and 2.
    const auto items = [](const QVariantList& outer, const std::function<void(const QVariantList&)>& take) {
        for (qsizetype i = 1; i < outer.size(); ++i) {
            if (outer[i].isValid())
                take(outer[i].toList());
        }
    };
    items(filling::bookmarkArray(values.BookMarkValues), [&](const QVariantList& item) {
        answers.bookmarks.append({item[0].toString(), item[1].toString()});
    });
    items(filling::tableArray(values.TableValues), [&](const QVariantList& item) {
        answers.tables.append({item[0].toString(), item[1].toString()});
    });
    items(filling::linkArray(values.LinkValues), [&](const QVariantList& item) {
        // Slot 0 holds the number of files and the paths follow it. For {2, b, a} the loop
        // prepends b, then a, and gives a, b. An empty list counts as 0 files, and the size check
        // stops a count larger than the list.
        const QVariantList files = item[1].toList();
        fill::Answers::Files linked{item[0].toString(), {}};
        // The array holds them from the last to the first, as the macros insert them.
        for (int j = 1; j <= files.value(0).toInt() && j < files.size(); ++j)
            linked.paths.prepend(files[j].toString());
        answers.links.append(linked);
    });
    items(filling::formFieldArray(values.FormFieldValues), [&](const QVariantList& item) {
        fill::Answers::FormField field;
        // An integer in the first slot addresses the form field by its position, anything else by
        // its name.
        if (item[0].typeId() == QMetaType::Int)
            field.position = item[0].toInt();
        else
            field.name = item[0].toString();
        field.value = item[1].toString();
        // The host first takes the document's own result for every named field without a value
        // (mergeFormFields), which leaves such a field as it is.
        if (!field.name.isEmpty() && field.value.isEmpty())
            return;
        answers.formFields.append(field);
    });
    return answers;
}

} // namespace

struct DocumentMaker::EngineState
{
    std::shared_ptr<const fill::Template> engine;
    fill::Family family = fill::Family::Odf;
    dv::StringList ties;
    TemplateFunctions functions;
    bool docReadOnly = false;
    QString templateUrl;
    // True when the document comes from the template itself, false when a stored one is filled
    // again; fillByEngine sets a creation time only in the first case.
    bool makesNew = true;
};

DocumentMaker::DocumentMaker(QString templatePath) : m_templatePath(std::move(templatePath)) {}

DocumentMaker::DocumentMaker(QString templatePath, QByteArray document, QString documentName)
    : m_templatePath(std::move(templatePath)), m_document(std::move(document)),
      m_documentName(std::move(documentName))
{
}

DocumentMaker::~DocumentMaker() = default;

void DocumentMaker::setEngineLoaderForTests(EngineLoader loader)
{
    engineLoader() = std::move(loader);
}

void DocumentMaker::setConverter(Converter converter)
{
    m_converter = std::move(converter);
}

Converter DocumentMaker::officeConverter(std::function<office::Office&()> office)
{
    // The office takes calls from the thread that made it: this one, which must keep its event loop
    // running while other threads fill.
    const auto owner = std::make_shared<QObject>();
    // The object in owner exists for its thread affinity alone: invokeMethod runs the call on the
    // thread it belongs to. The converter shares its ownership, so it lives as long as any copy of
    // the converter.
    return [office = std::move(office), owner](const QString& path,
                                               fill::Family into) -> std::optional<QByteArray> {
        std::optional<QByteArray> converted;
        // An exception must not escape into the event loop of the office's thread, so it is
        // carried across in this pointer and thrown again on the thread that asked.
        std::exception_ptr failure;
        const auto convert = [&] {
            try {
                office::Office& running = office();
                try {
                    const std::unique_ptr<office::Document> doc = running.loadFile(path);
                    converted = doc->storeToBytes(into == fill::Family::Odf ? office::Format::Odt
                                                                            : office::Format::Docx);
                } catch (const dv::Error& e) {
                    // Tells a bad file from a lost office: while the office still runs, the error
                    // is logged and the result stays empty, so just this file is skipped.
                    if (!running.isRunning())
                        throw;
                    // As the filling macros do with a file they cannot insert.
                    qCWarning(lcFilling).noquote()
                        << "the linked file" << native(path) << "is left out:" << e.message();
                }
            } catch (...) {
                // An office that cannot start or has ended fails the fill, on the filling thread.
                failure = std::current_exception();
            }
        };
        // A blocking queued call to the caller's own thread would deadlock, hence the direct call.
        // From another thread the blocking wait also keeps the locals alive that convert captures
        // by reference.
        if (QThread::currentThread() == owner->thread())
            convert();
        else
            QMetaObject::invokeMethod(owner.get(), convert, Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
        return converted;
    };
}

bool DocumentMaker::engineCanFill()
{
    if (!m_engineChecked) {
        // Set before the check, so a refusal is final for this maker and the files are not read
        // again. The first call writes members without a lock and must be over before several
        // threads use fillByEngine.
        m_engineChecked = true;
        try {
            if (!checkEngine())
                m_engine.reset();
        } catch (const dv::Error& e) {
            m_engine.reset();
            m_refusal = e.message();
        }
        if (!m_engine)
            qCInfo(lcFilling).noquote()
                << "the office fills documents of" << native(m_templatePath) << "-" << m_refusal;
    }
    return m_engine != nullptr;
}

bool DocumentMaker::checkEngine()
{
    const bool makesNew = !m_document;
    const QString sourceName = makesNew ? m_templatePath : m_documentName;
    const std::optional<fill::Family> family = fill::familyOf(sourceName);
    // A new document needs a template name and a refill needs a document name. Without a stored
    // document "a.dotx" passes and "a.docx" is refused; as the name of a stored document it is the
    // other way round.
    if (!family || isTemplateName(sourceName) != makesNew) {
        m_refusal = makesNew ? QStringLiteral("only .ott and .dotx templates are filled by the engine")
                             : QStringLiteral("only .odt and .docx documents are filled again by the engine");
        return false;
    }
    const QByteArray bytes = makesNew ? readWhole(m_templatePath) : *m_document;
    checkPackage(bytes, makesNew ? QStringLiteral("The template \"%1\"").arg(native(m_templatePath))
                                 : QStringLiteral("The stored document"));

    // A document takes the ties and hooks its template has now; its own when the template is gone.
    const bool templateThere = QFileInfo(m_templatePath).isFile();
    TemplateFacts facts;
    QStringList hooks;
    if (makesNew || !templateThere) {
        facts = readTemplateFacts(bytes, sourceName);
        hooks = facts.hooks();
    } else {
        if (!fill::familyOf(m_templatePath)) {
            m_refusal =
                QStringLiteral("its template %1 is read by the office only").arg(native(m_templatePath));
            return false;
        }
        const QByteArray templateBytes = readWhole(m_templatePath);
        checkPackage(templateBytes, QStringLiteral("The template \"%1\"").arg(native(m_templatePath)));
        // Ties and DocReadOnly come from the template alone, while the hooks are collected from
        // the template and the document.
        facts = readTemplateFacts(templateBytes, m_templatePath);
        // The template's modules replace the document's copies, others of the document stay.
        hooks = facts.hooks() + readTemplateFacts(bytes, sourceName).hooks();
    }
    if (!hooks.isEmpty()) {
        // The same hook can be found in both the template and the document; the refusal names it
        // once.
        hooks.removeDuplicates();
        m_refusal = QStringLiteral("its template has the hooks %1").arg(hooks.join(QStringLiteral(", ")));
        return false;
    }

    auto state = std::make_unique<EngineState>();
    // Only fill::Unsupported becomes a refusal here. Any other dv::Error goes on to engineCanFill,
    // which keeps its message as the reason.
    try {
        state->engine =
            engineLoader() ? engineLoader()(bytes, sourceName) : fill::Template::load(bytes, sourceName);
    } catch (const fill::Unsupported& e) {
        m_refusal = QStringLiteral("the engine cannot read it: ") + e.message();
        return false;
    }
    state->family = *family;
    state->makesNew = makesNew;
    state->functions = facts.functions;
    // Without this function the ties stay empty, and the owner's callback is then asked with an
    // empty list.
    if (facts.functions.bookMarksList)
        state->ties.setText(filling::tiesText(*facts.functions.bookMarksList));
    state->docReadOnly =
        facts.functions.docReadOnly && filling::answerAsBoolean(*facts.functions.docReadOnly);
    // Stays empty when the template is gone, so the filled document is given no template address.
    if (templateThere)
        state->templateUrl = QUrl::fromLocalFile(QFileInfo(m_templatePath).absoluteFilePath()).toString();
    // Handed over as the last step, so a non-null m_engine means a complete state; each earlier
    // return or exception leaves it unset.
    m_engine = std::move(state);
    return true;
}

const dv::StringList& DocumentMaker::ties() const
{
    // A static list, so that the reference returned stays valid when there is no engine state.
    static const dv::StringList none;
    return m_engine ? m_engine->ties : none;
}

const TemplateFunctions* DocumentMaker::templateFunctions() const
{
    return m_engine ? &m_engine->functions : nullptr;
}

bool DocumentMaker::docReadOnly() const
{
    return m_engine && m_engine->docReadOnly;
}

// Goes the way of the macros: distribute sorts the lines into the kinds of values, and the arrays
// built from these are read back as the engine's answers.
fill::Answers engineAnswers(const dv::StringList& answer)
{
    FillValues values;
    filling::distribute(answer, values);
    return answersOfArrays(values);
}

FilledDocument DocumentMaker::fillByEngine(const Resolve& resolve) const
{
    if (!m_engine)
        throw dv::Error(
            QStringLiteral("The fill engine does not fill documents from %1.").arg(native(m_templatePath)));
    // Called on the filling thread. When several threads fill from one maker, each call works on
    // its own answer and only reads the shared state.
    const dv::StringList answer = resolve(m_engine->ties);
    const fill::Answers answers = engineAnswers(answer);

    fill::DocumentInfo info;
    info.templateUrl = m_engine->templateUrl;
    if (m_engine->makesNew)
        info.created = QDateTime::currentDateTime();
    info.protectForm = m_engine->docReadOnly;
    fill::Options options;
    // Called by the engine for a linked file it cannot take as it is. Without a converter it
    // throws, and fill then leaves the whole document to the office.
    options.convert = [converter = m_converter](const QString& path, fill::Family into) {
        if (!converter)
            throw fill::Unsupported(
                QStringLiteral("The linked file %1 must be converted by the office.").arg(native(path)));
        return convertedOnce(converter, path, into);
    };

    FilledDocument made;
    made.bytes = m_engine->engine->fill(answers, info, options);
    made.format = m_engine->family == fill::Family::Odf ? office::Format::Odt : office::Format::Docx;
    made.byEngine = true;
    // Judged by the owner's answer and not by comparing documents: it is true even if none of the
    // values finds its place in the template.
    made.changed = answer.count() > 0;
    return made;
}

FilledDocument DocumentMaker::fillByOffice(WordHost& host, const Resolve& resolve)
{
    const TConvertList previous = host.OnGetBookMarks();
    const bool previousFill = host.FillOnActivate();
    // The handler holds resolve by reference, so it must not outlive this call. The guard below
    // puts the previous handler back, also when something throws.
    host.SetOnGetBookMarks([&resolve](WordHost* sender, const dv::StringList& source, dv::StringList& dest) {
        // The handler gives no values while FillOnActivate is off; the flag is turned on only just
        // before the activation below.
        if (!sender->FillOnActivate())
            return;
        const dv::StringList answer = resolve(source);
        for (int i = 0; i < answer.count(); ++i)
            dest.append(answer.at(i), answer.object(i));
    });
    const auto restore = qScopeGuard([&] {
        host.SetOnGetBookMarks(previous);
        host.SetFillOnActivate(previousFill);
    });
    if (m_document) {
        host.LoadFromBytes(*m_document);
    } else {
        if (!QFileInfo(m_templatePath).isFile())
            throw dv::Error(QStringLiteral("The template %1 does not exist.").arg(native(m_templatePath)));
        try {
            host.NewFromTemplate(m_templatePath);
        } catch (const dv::Error& e) {
            // A file the office cannot make a document from is the template's; a lost office is not.
            if (!host.office() || !host.office()->isRunning())
                throw;
            throw TemplateRefused(e.message());
        }
    }
    FilledDocument made;
    try {
        host.SetTemplatePath(m_templatePath);
        // Must come before ActivateDocument, which is when the values are asked for, and the bytes
        // must be saved after it to contain them.
        host.SetFillOnActivate(true);
        host.ActivateDocument();
        made.bytes = host.SaveToBytes();
        made.format = host.storedFormat().value_or(office::Format::Odt);
    } catch (...) {
        // The document is dropped from the host on failure as on success, and before the guard
        // restores the handler and the flag.
        host.DestroyDocument();
        throw;
    }
    host.DestroyDocument();
    // Always true on this route, whatever the owner answered; byEngine keeps its default of false.
    made.changed = true;
    return made;
}

FilledDocument DocumentMaker::fill(WordHost& host, const Resolve& resolve)
{
    // The reference is captured for the duration of this call only, so the wrapper does not extend
    // the host's life.
    return fill([&host]() -> WordHost& { return host; }, resolve);
}

FilledDocument DocumentMaker::fill(const std::function<WordHost&()>& host, const Resolve& resolve)
{
    if (engineCanFill()) {
        try {
            // If this fails after the owner has answered, fillByOffice asks again: resolve can run
            // twice for one document and must bear that.
            FilledDocument made = fillByEngine(resolve);
            qCInfo(lcFilling).noquote() << "the engine made a document of" << native(m_templatePath);
            return made;
        } catch (const dv::Error& e) {
            qCInfo(lcFilling).noquote() << "the office makes this document of" << native(m_templatePath)
                                        << "instead of the engine:" << e.message();
        }
    }
    // The host is first asked for here, so a document made by the engine never needs one.
    FilledDocument made = fillByOffice(host(), resolve);
    qCInfo(lcFilling).noquote() << "the office made a document of" << native(m_templatePath);
    return made;
}

} // namespace wordhost
