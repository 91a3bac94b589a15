/*
 * Wraps one text document of a running office, reached over UNO. makeDocument checks a loaded
 * component, works out its format and registers a listener before handing all of it to a Document.
 * Methods that read or change the content run as lambdas through d->call, with a phrase naming the
 * task. The modified flag crosses threads: ModifyListener flips the shared ModifyState on the
 * bridge's thread and posts refreshModified, which asks the office for the real value and emits
 * modifiedChanged. The destructor first cuts the listener's way back, then calls close().
 */
#include "wordhost/office/documentprivate.h"

#include "wordhost/office/office.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertyContainer.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/SequenceOutputStream.hpp>
#include <com/sun/star/io/XSequenceOutputStream.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/implbase1.hxx>

#include <utility>

namespace office {

using namespace detail;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace detail {

namespace {

// Called by the office on the bridge's threads: records, posts, returns at once. It listens to the
// document's events rather than to every modification: a modify listener is called back (and
// waited for) on each change, which made a Basic fill of 100 bookmarks five times slower.
class ModifyListener : public cppu::WeakImplHelper1<css::document::XDocumentEventListener>
{
public:
    // The listener shares the state instead of holding the Document, because the office may keep a
    // reference to it after the Document is gone.
    explicit ModifyListener(std::shared_ptr<ModifyState> state) : m_state(std::move(state)) {}

    void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override
    {
        if (event.EventName != "OnModifyChanged")
            return;
        // The event says that the flag flipped; the office is asked for its value later, on the
        // document's own thread.
        m_state->modified = !m_state->modified;
        // exchange() tells whether a recheck is already on its way, so ten flips in a row cost one
        // queued call. refreshModified clears the mark.
        if (m_state->recheckPosted.exchange(true))
            return;
        // Held while posting: the destructor clears target under the same mutex, so the pointer
        // stays valid until the call is queued. Qt drops a queued call whose receiver is destroyed
        // before it runs.
        std::lock_guard lock(m_state->mutex);
        if (Document* doc = m_state->target)
            QMetaObject::invokeMethod(
                doc, [doc] { doc->refreshModified(); }, Qt::QueuedConnection);
    }

    // Nothing to let go of here: the listener holds no reference to the document.
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

private:
    std::shared_ptr<ModifyState> m_state;
};

} // namespace

Reference<css::document::XDocumentEventListener> makeModifyListener(std::shared_ptr<ModifyState> state)
{
    return new ModifyListener(std::move(state));
}

// An empty result is no error for makeDocument, which then takes the document for Odt.
QString filterOf(const Reference<css::frame::XModel>& model)
{
    const css::uno::Sequence<css::beans::PropertyValue> args = model->getArgs();
    for (const css::beans::PropertyValue& p : args) {
        if (p.Name == "FilterName")
            return toQ(p.Value.get<rtl::OUString>());
    }
    return {};
}

// For cleaning up, where a further error would hide the first one or could not be acted upon: UNO
// exceptions end in the log.
void closeQuietly(const Reference<css::uno::XInterface>& component)
{
    try {
        const Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
        // True hands over the ownership: whoever objects to the closing now has to close the
        // document later. A component that cannot be closed this way is disposed of directly.
        if (closeable.is())
            closeable->close(true);
        else if (const Reference<css::lang::XComponent> c{component, UNO_QUERY}; c.is())
            c->dispose();
    } catch (const css::uno::Exception&) {
        qCWarning(lcOffice) << "closing a document:" << messageOf(cppu::getCaughtException());
    }
}

// Takes charge of a component the office has just loaded: it either becomes a Document or is
// closed again before the error goes on to the caller.
std::unique_ptr<Document> makeDocument(std::shared_ptr<Session> session, std::shared_ptr<InteractionLog> log,
                                       const Reference<css::lang::XComponent>& component,
                                       const LoadOptions& options, const QString& doing, const QString& what)
{
    auto p = std::make_unique<Document::Private>();
    // Copied, not moved, since the session is still needed below, for guarded and in the error
    // path; the log is not.
    p->session = session;
    p->log = std::move(log);
    p->trusted = options.trusted;
    p->keepsScripts = options.hidden;
    try {
        guarded(*session, doing, [&] {
            // UNO_QUERY leaves a null reference where UNO_QUERY_THROW would raise, so that a
            // spreadsheet, say, gets the readable message below.
            p->model.set(component, UNO_QUERY);
            const Reference<css::text::XTextDocument> text(component, UNO_QUERY);
            if (!p->model.is() || !text.is()) {
                throw dv::Error(QStringLiteral("%1 is not a text document.").arg(what));
            }
            p->filter = filterOf(p->model);
            Format format = Format::Odt;
            if (!p->filter.isEmpty()) {
                const std::optional<Format> f = formatFromFilter(p->filter);
                if (!f) {
                    throw dv::Error(
                        QStringLiteral(
                            "%1 is neither a Word nor an OpenDocument text (the office reads it as "
                            "\"%2\").")
                            .arg(what, p->filter));
                }
                format = *f;
            }
            // A template can be opened in two ways. Opened itself, it keeps its format and gets
            // type 1; opened with asTemplate, it stands for a new document, so documentFormat
            // picks the format and the type is 0.
            p->format = options.asTemplate ? documentFormat(format) : format;
            p->type = !options.asTemplate && isTemplate(format) ? 1 : 0;
            // The listener only flips this value and needs a true one to start from, so it is read
            // before the listener is added.
            p->modifyState->modified =
                Reference<css::util::XModifiable>(component, UNO_QUERY_THROW)->isModified();
            // The starting value counts as reported: modifiedChanged is emitted only once the flag
            // departs from it.
            p->lastReportedModified = p->modifyState->modified;
            p->modifyListener = makeModifyListener(p->modifyState);
            Reference<css::document::XDocumentEventBroadcaster>(component, UNO_QUERY_THROW)
                ->addDocumentEventListener(p->modifyListener);
        });
    } catch (...) {
        // Whatever failed, the office must not keep a document nobody holds.
        if (!session->lost)
            closeQuietly(component);
        throw;
    }
    return std::make_unique<Document>(std::move(p));
}

} // namespace detail

namespace {

// The object comes from the document's own factory and therefore works on the settings of this
// document.
Reference<css::beans::XPropertySet> documentSettings(const Reference<css::frame::XModel>& model)
{
    const Reference<css::lang::XMultiServiceFactory> factory(model, UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(factory->createInstance("com.sun.star.text.DocumentSettings"),
                                               UNO_QUERY_THROW);
}

Reference<css::document::XDocumentProperties> documentProperties(const Reference<css::frame::XModel>& model)
{
    return Reference<css::document::XDocumentPropertiesSupplier>(model, UNO_QUERY_THROW)
        ->getDocumentProperties();
}

Reference<css::container::XNameAccess> bookmarkAccess(const Reference<css::frame::XModel>& model)
{
    return Reference<css::text::XBookmarksSupplier>(model, UNO_QUERY_THROW)->getBookmarks();
}

// The check comes first for the sake of the message: getByName would raise a bare
// NoSuchElementException.
Reference<css::text::XTextRange> bookmarkAnchor(const Reference<css::frame::XModel>& model,
                                                const QString& name)
{
    const Reference<css::container::XNameAccess> bookmarks = bookmarkAccess(model);
    if (!bookmarks->hasByName(toOU(name)))
        throw dv::Error(QStringLiteral("The document has no bookmark \"%1\".").arg(name));
    return Reference<css::text::XTextContent>(bookmarks->getByName(toOU(name)), UNO_QUERY_THROW)->getAnchor();
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

// From here on the listener can post to this object. The mutex is needed because it reads target
// on another thread.
Document::Document(std::unique_ptr<Private> p) : d(std::move(p))
{
    std::lock_guard lock(d->modifyState->mutex);
    d->modifyState->target = this;
}

// The order matters: with target cleared first, events raised by the closing can no longer be
// posted to an object that is being destroyed.
Document::~Document()
{
    {
        std::lock_guard lock(d->modifyState->mutex);
        d->modifyState->target = nullptr;
    }
    close();
}

int Document::type() const
{
    return d->type;
}

Format Document::format() const
{
    return d->format;
}

QString Document::filterName() const
{
    return d->filter;
}

// Uses the format worked out at loading, so a document opened with asTemplate is stored as a
// document and not as a template.
QByteArray Document::storeToBytes() const
{
    return storeToBytes(d->format);
}

QByteArray Document::storeToBytes(Format format) const
{
    // The thumbnail costs most of the time of storing a small ODF document.
    const bool noThumbnail = format == Format::Odt || format == Format::Ott;
    return storeThrough(office::filterName(format), QStringLiteral("storing the document as %1").arg(suffix(format)),
                        noThumbnail);
}

QByteArray Document::exportPdf() const
{
    return storeThrough(QStringLiteral("writer_pdf_Export"), QStringLiteral("exporting the document as PDF"),
                        false);
}

// Stores into a stream in memory instead of a file; the path of the document is not involved.
// storeToBytes and exportPdf differ only in the filter and the thumbnail.
QByteArray Document::storeThrough(const QString& filter, const QString& doing, bool noThumbnail) const
{
    // Marks the end of the log before storing, so that since() gives only what the office asked
    // during this call.
    const qsizetype asked = d->log->count();
    try {
        return d->call(doing, [&] {
            const Reference<css::io::XSequenceOutputStream> out =
                css::io::SequenceOutputStream::create(d->session->context);
            std::vector<css::beans::PropertyValue> args = {
                prop("FilterName", Any(toOU(filter))),
                prop("OutputStream", Any(Reference<css::io::XOutputStream>(out.get()))),
                prop("InteractionHandler", Any(makeInteractionHandler(d->log, doing))),
            };
            if (noThumbnail)
                args.push_back(prop("NoThumbnail", Any(true)));
            // The URL "private:stream" makes the office write to the OutputStream given among the
            // arguments.
            Reference<css::frame::XStorable>(d->model, UNO_QUERY_THROW)
                ->storeToURL("private:stream", css::uno::Sequence<css::beans::PropertyValue>(
                                                   args.data(), sal_Int32(args.size())));
            // The sequence ends with this lambda; the QByteArray made from its pointer and length
            // is a copy of its own.
            const css::uno::Sequence<sal_Int8> bytes = out->getWrittenBytes();
            return QByteArray(reinterpret_cast<const char*>(bytes.getConstArray()), bytes.getLength());
        });
    } catch (const dv::Error& e) {
        // An office that could not get an answer often fails with a bare I/O error; the questions
        // it asked say more about the cause. The error itself goes on unchanged.
        const QStringList said = d->log->since(asked);
        if (!said.isEmpty())
            qCWarning(lcOffice).noquote()
                << e.message() << "- the office asked:" << said.join(QStringLiteral("; "));
        throw;
    }
}

// The bytes are complete before the file is opened, and QSaveFile replaces the target only at
// commit(), so a failure in either step leaves an existing file as it was.
void Document::storeToFile(const QString& path, Format format) const
{
    const QByteArray bytes = storeToBytes(format);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw dv::Error(QStringLiteral("The document could not be written to \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

// Can be called more than once: the destructor calls it again after an explicit close. Errors from
// the office are logged, so it can be used while cleaning up.
void Document::close()
{
    if (d->closed)
        return;
    d->closed = true;
    // Runs while the model can still be used. exchange() empties the member first, so the callback
    // cannot run twice.
    if (const std::function<void()> before = std::exchange(d->beforeClose, {}))
        before();
    // An office that is gone cannot answer; neither the listener nor the document is left to be
    // taken care of there.
    if (d->session->lost)
        return;
    try {
        guarded(*d->session, QStringLiteral("closing the document"), [&] {
            // Has a try of its own, because a failure to remove the listener must not skip the
            // closing of the document.
            try {
                Reference<css::document::XDocumentEventBroadcaster>(d->model, UNO_QUERY_THROW)
                    ->removeDocumentEventListener(d->modifyListener);
            } catch (const css::uno::RuntimeException&) {
                // Already disposed by the office; closing below says whether it is gone.
            }
            closeQuietly(d->model);
        });
    } catch (const dv::Error& e) {
        qCWarning(lcOffice).noquote() << e.message();
    }
    d->model.clear();
}

bool Document::isClosed() const
{
    return d->closed;
}

// Answers from the local copy without a call to the office, so it can be a moment behind until
// refreshModified has run.
bool Document::isModified() const
{
    return d->modifyState->modified;
}

void Document::setModified(bool modified)
{
    d->call(QStringLiteral("setting the modified flag"),
            [&] { Reference<css::util::XModifiable>(d->model, UNO_QUERY_THROW)->setModified(modified); });
    // Set only after the office has taken the value; when the call throws, the local copy stays as
    // it was. A recheck caused by this change then finds nothing new to report.
    d->modifyState->modified = modified;
    reportModified(modified);
}

// Runs on the Document's own thread, queued by ModifyListener. The value read here replaces the
// flipped one, so a wrong guess by the listener does not last.
void Document::refreshModified()
{
    // Cleared before the flag is read: a change that comes in during the reading then posts
    // another recheck instead of being lost.
    d->modifyState->recheckPosted = false;
    if (d->closed || d->session->lost)
        return;
    try {
        const bool modified = d->call(QStringLiteral("reading the modified flag"), [&] {
            return bool(Reference<css::util::XModifiable>(d->model, UNO_QUERY_THROW)->isModified());
        });
        d->modifyState->modified = modified;
        reportModified(modified);
    } catch (const dv::Error& e) {
        qCWarning(lcOffice).noquote() << e.message();
    }
}

// Compares with the last value reported, not with ModifyState, which the listener has flipped
// already. If the flag goes from false to true and back before the recheck, nothing is emitted.
void Document::reportModified(bool modified)
{
    if (modified == d->lastReportedModified)
        return;
    // Stored before the signal, so that a slot calling setModified compares with the new value.
    d->lastReportedModified = modified;
    Q_EMIT modifiedChanged(modified);
}

bool Document::protectForm() const
{
    return d->call(QStringLiteral("reading the form protection"),
                   [&] { return documentSettings(d->model)->getPropertyValue("ProtectForm").get<bool>(); });
}

void Document::setProtectForm(bool protect)
{
    d->call(QStringLiteral("setting the form protection"),
            [&] { documentSettings(d->model)->setPropertyValue("ProtectForm", Any(protect)); });
}

QString Document::attachedTemplate() const
{
    return d->call(QStringLiteral("reading the attached template"),
                   [&] { return localPath(toQ(documentProperties(d->model)->getTemplateURL())); });
}

QString Document::attachedTemplateName() const
{
    return d->call(QStringLiteral("reading the attached template"),
                   [&] { return toQ(documentProperties(d->model)->getTemplateName()); });
}

// An empty path detaches the template by clearing both the URL and the name. Otherwise
// "Letter.v2.ott" is stored with its absolute file URL and the name "Letter.v2".
void Document::setAttachedTemplate(const QString& path)
{
    d->call(QStringLiteral("attaching the template %1").arg(quoted(path)), [&] {
        const Reference<css::document::XDocumentProperties> props = documentProperties(d->model);
        if (path.isEmpty()) {
            props->setTemplateURL({});
            props->setTemplateName({});
            return;
        }
        const QFileInfo info(path);
        props->setTemplateURL(toOU(fileUrl(info.absoluteFilePath())));
        props->setTemplateName(toOU(info.completeBaseName()));
    });
}

QStringList Document::userPropertyNames() const
{
    return d->call(QStringLiteral("reading the document properties"), [&] {
        const Reference<css::beans::XPropertySet> set(
            documentProperties(d->model)->getUserDefinedProperties(), UNO_QUERY_THROW);
        QStringList names;
        for (const css::beans::Property& p : set->getPropertySetInfo()->getProperties())
            names.append(toQ(p.Name));
        return names;
    });
}

// An invalid QVariant means that there is no such property; asking the office for its value would
// raise an exception.
QVariant Document::userProperty(const QString& name) const
{
    return d->call(QStringLiteral("reading the document property %1").arg(quoted(name)), [&] {
        const Reference<css::beans::XPropertySet> set(
            documentProperties(d->model)->getUserDefinedProperties(), UNO_QUERY_THROW);
        if (!set->getPropertySetInfo()->hasPropertyByName(toOU(name)))
            return QVariant();
        return toVariant(set->getPropertyValue(toOU(name)));
    });
}

void Document::setUserProperty(const QString& name, const QVariant& value)
{
    // The file formats know one kind of number; an integer would come back as a double anyway.
    const bool isInteger = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                           value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong;
    // An int 5 is written as the double 5.0. Without this the type check below would find a
    // different type on each rewrite of a number and replace the property.
    const Any v = toAny(isInteger ? QVariant(value.toDouble()) : value);
    d->call(QStringLiteral("setting the document property %1").arg(quoted(name)), [&] {
        const Reference<css::beans::XPropertyContainer> container =
            documentProperties(d->model)->getUserDefinedProperties();
        const Reference<css::beans::XPropertySet> set(container, UNO_QUERY_THROW);
        const rtl::OUString n = toOU(name);
        if (set->getPropertySetInfo()->hasPropertyByName(n)) {
            // A property keeps the type it was added with. A new value of the same type is set in
            // place; for another, such as a number where a text was, the property is removed and
            // added again.
            if (set->getPropertyValue(n).getValueType() == v.getValueType()) {
                set->setPropertyValue(n, v);
                return;
            }
            container->removeProperty(n);
        }
        // REMOVABLE lets the property be taken out later, by removeUserProperty or by a change of
        // type here.
        container->addProperty(n, css::beans::PropertyAttribute::REMOVABLE, v);
    });
}

// Removing a property that is not there does nothing, where the office would raise an exception.
void Document::removeUserProperty(const QString& name)
{
    d->call(QStringLiteral("removing the document property %1").arg(quoted(name)), [&] {
        const Reference<css::beans::XPropertyContainer> container =
            documentProperties(d->model)->getUserDefinedProperties();
        const Reference<css::beans::XPropertySet> set(container, UNO_QUERY_THROW);
        if (set->getPropertySetInfo()->hasPropertyByName(toOU(name)))
            container->removeProperty(toOU(name));
    });
}

QString Document::text() const
{
    return d->call(QStringLiteral("reading the document's text"), [&] {
        return toQ(Reference<css::text::XTextDocument>(d->model, UNO_QUERY_THROW)->getText()->getString());
    });
}

namespace {

// A cursor on a new last paragraph (the empty last paragraph when there is one).
Reference<css::text::XTextCursor> newLastParagraph(const Reference<css::text::XText>& text)
{
    // The cursor goes to the very end of the text. If that is also the start of a paragraph, the
    // last paragraph is empty and is used as it is; otherwise a break is inserted. A new document
    // thus gets its first text without an empty line above it.
    const Reference<css::text::XTextCursor> cursor = text->createTextCursor();
    cursor->gotoEnd(false);
    const Reference<css::text::XParagraphCursor> para(cursor, UNO_QUERY_THROW);
    if (!para->isStartOfParagraph())
        text->insertControlCharacter(cursor.get(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
    return cursor;
}

} // namespace

void Document::appendParagraph(const QString& paragraph)
{
    d->call(QStringLiteral("writing text into the document"), [&] {
        const Reference<css::text::XText> text =
            Reference<css::text::XTextDocument>(d->model, UNO_QUERY_THROW)->getText();
        text->insertString(newLastParagraph(text).get(), toOU(paragraph), false);
    });
}

void Document::appendBookmark(const QString& name, const QString& content)
{
    d->call(QStringLiteral("adding the bookmark %1").arg(quoted(name)), [&] {
        const Reference<css::text::XText> text =
            Reference<css::text::XTextDocument>(d->model, UNO_QUERY_THROW)->getText();
        const Reference<css::text::XTextCursor> cursor = newLastParagraph(text);
        text->insertString(cursor.get(), toOU(content), false);
        // Extends the cursor back over the text just written, so that the bookmark covers it and
        // bookmarkText can return it.
        Reference<css::text::XParagraphCursor>(cursor, UNO_QUERY_THROW)->gotoStartOfParagraph(true);
        const Reference<css::text::XTextContent> bookmark(
            Reference<css::lang::XMultiServiceFactory>(d->model, UNO_QUERY_THROW)
                ->createInstance("com.sun.star.text.Bookmark"),
            UNO_QUERY_THROW);
        Reference<css::container::XNamed>(bookmark, UNO_QUERY_THROW)->setName(toOU(name));
        // True lets the bookmark take up the cursor's whole range; with false it would not span
        // the content.
        text->insertTextContent(cursor.get(), bookmark, true);
    });
}

QStringList Document::bookmarks() const
{
    return d->call(QStringLiteral("reading the bookmarks"), [&] {
        QStringList names;
        for (const rtl::OUString& name : bookmarkAccess(d->model)->getElementNames())
            names.append(toQ(name));
        return names;
    });
}

bool Document::hasBookmark(const QString& name) const
{
    return d->call(QStringLiteral("reading the bookmarks"),
                   [&] { return bool(bookmarkAccess(d->model)->hasByName(toOU(name))); });
}

QString Document::bookmarkText(const QString& name) const
{
    return d->call(QStringLiteral("reading the bookmark %1").arg(quoted(name)),
                   [&] { return toQ(bookmarkAnchor(d->model, name)->getString()); });
}

// Both names are checked before anything changes, so a refused renaming leaves the bookmarks as
// they were. A new name equal to the old one is refused as well.
void Document::renameBookmark(const QString& name, const QString& newName)
{
    d->call(QStringLiteral("renaming the bookmark %1").arg(quoted(name)), [&] {
        const Reference<css::container::XNameAccess> bookmarks = bookmarkAccess(d->model);
        if (!bookmarks->hasByName(toOU(name)))
            throw dv::Error(QStringLiteral("The document has no bookmark \"%1\".").arg(name));
        if (bookmarks->hasByName(toOU(newName)))
            throw dv::Error(QStringLiteral("The document has a bookmark \"%1\" already.").arg(newName));
        Reference<css::container::XNamed>(bookmarks->getByName(toOU(name)), UNO_QUERY_THROW)
            ->setName(toOU(newName));
    });
}

// Replaces the text in the bookmark's range; like bookmarkText, it throws when the document has no
// bookmark of that name.
void Document::setBookmarkText(const QString& name, const QString& content)
{
    d->call(QStringLiteral("writing the bookmark %1").arg(quoted(name)),
            [&] { bookmarkAnchor(d->model, name)->setString(toOU(content)); });
}

} // namespace office
