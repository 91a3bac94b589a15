// The document's Basic: module sources and macro calls through the document's script provider.

#include "wordhost/office/basicsource.h"
#include "wordhost/office/documentprivate.h"

#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>

namespace office {

using namespace detail;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// The modules of a library; null when the library is missing and create is false.
Reference<css::container::XNameContainer> library(const Reference<css::frame::XModel>& model,
                                                  const QString& name, bool create)
{
    // A model that offers no embedded scripts throws at this query, while a missing library
    // container gives a null reference and gets the readable error below.
    const Reference<css::document::XEmbeddedScripts> scripts(model, UNO_QUERY_THROW);
    const Reference<css::script::XLibraryContainer> libraries(scripts->getBasicLibraries(), UNO_QUERY);
    if (!libraries.is())
        throw dv::Error(QStringLiteral("The document cannot hold Basic macros."));
    const rtl::OUString n = toOU(name);
    if (!libraries->hasByName(n)) {
        // Callers give the null result different meanings: moduleSource() throws on it,
        // basicModules() returns an empty list and removeBasicModule() does nothing.
        if (!create)
            return {};
        libraries->createLibrary(n);
    }
    // The container can list a library whose modules are not loaded yet, so it is loaded before
    // its contents are handed out.
    libraries->loadLibrary(n);
    return Reference<css::container::XNameContainer>(libraries->getByName(n), UNO_QUERY_THROW);
}

QString moduleSource(const Reference<css::container::XNameContainer>& modules, const QString& module)
{
    // A missing library arrives here as a null reference and ends in the same error as a missing
    // module.
    if (!modules.is() || !modules->hasByName(toOU(module)))
        throw dv::Error(QStringLiteral("The document has no Basic module \"%1\".").arg(module));
    // If the stored element holds no string, the extraction leaves this empty and the caller gets
    // an empty source instead of an error.
    rtl::OUString source;
    modules->getByName(toOU(module)) >>= source;
    return toQ(source);
}

void putModule(const Reference<css::container::XNameContainer>& modules, const QString& module,
               const QString& source)
{
    const Any value(toOU(source));
    // In a UNO name container replaceByName() fails for an unknown name and insertByName() for a
    // known one, so the choice has to be made first.
    if (modules->hasByName(toOU(module)))
        modules->replaceByName(toOU(module), value);
    else
        modules->insertByName(toOU(module), value);
}

// Turns a macro name into the URL the script provider understands. "Module1.Main" becomes
// "Standard.Module1.Main" and then
// "vnd.sun.star.script:Standard.Module1.Main?language=Basic&location=document"; a name of one
// part, or of more than three, throws.
QString scriptUrl(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    // split() keeps empty parts, so "Module1." comes out as two parts and would pass the count
    // check below; it has to be refused here.
    for (const QString& part : parts) {
        if (part.isEmpty())
            throw dv::Error(QStringLiteral("\"%1\" is no macro name (Module.Procedure).").arg(name));
    }
    QString full;
    if (parts.size() == 2)
        full = QStringLiteral("Standard.") + name;
    else if (parts.size() == 3)
        full = name;
    else
        throw dv::Error(QStringLiteral("\"%1\" is no macro name (Module.Procedure).").arg(name));
    return QStringLiteral("vnd.sun.star.script:%1?language=Basic&location=document").arg(full);
}

} // namespace

QStringList Document::basicLibraries() const
{
    return d->call(QStringLiteral("reading the Basic libraries"), [&] {
        const Reference<css::script::XLibraryContainer> libraries(
            Reference<css::document::XEmbeddedScripts>(d->model, UNO_QUERY_THROW)->getBasicLibraries(),
            UNO_QUERY);
        QStringList names;
        // A document without a library container gives an empty list, whereas library() throws in
        // that case.
        if (libraries.is()) {
            for (const rtl::OUString& n : libraries->getElementNames())
                names.append(toQ(n));
        }
        return names;
    });
}

QStringList Document::basicModules(const QString& libraryName) const
{
    return d->call(QStringLiteral("reading the Basic library %1").arg(libraryName), [&] {
        QStringList names;
        // Asking for modules never creates the library. addBasicProcedure() relies on the empty
        // list that a missing one yields.
        const Reference<css::container::XNameContainer> modules = library(d->model, libraryName, false);
        if (modules.is()) {
            for (const rtl::OUString& n : modules->getElementNames())
                names.append(toQ(n));
        }
        return names;
    });
}

QString Document::basicModule(const QString& module, const QString& libraryName) const
{
    return d->call(QStringLiteral("reading the Basic module %1").arg(module),
                   [&] { return moduleSource(library(d->model, libraryName, false), module); });
}

void Document::setBasicModule(const QString& module, const QString& source, const QString& libraryName)
{
    // Script objects fetched earlier stand for the old source, so the whole cache is dropped and
    // the next macro call asks the provider again. Clearing comes first, so a failed write costs
    // no more than a new lookup.
    d->scripts.clear();
    d->call(QStringLiteral("writing the Basic module %1").arg(module),
            [&] { putModule(library(d->model, libraryName, true), module, source); });
}

void Document::removeBasicModule(const QString& module, const QString& libraryName)
{
    d->scripts.clear();
    d->call(QStringLiteral("removing the Basic module %1").arg(module), [&] {
        const Reference<css::container::XNameContainer> modules = library(d->model, libraryName, false);
        // Removing a module that is not there, or one from a missing library, is no error.
        if (modules.is() && modules->hasByName(toOU(module)))
            modules->removeByName(toOU(module));
    });
}

QString Document::basicProcedure(const QString& module, const QString& procedure) const
{
    return basic::procedureText(basicModule(module), procedure);
}

bool Document::removeBasicProcedure(const QString& module, const QString& procedure)
{
    // A missing module throws here, while a missing procedure returns false and leaves the module
    // unwritten.
    const QString source = basicModule(module);
    if (!basic::findProcedure(source, procedure))
        return false;
    // Writing back through setBasicModule() also drops the cached scripts.
    setBasicModule(module, basic::removeProcedure(source, procedure));
    return true;
}

void Document::addBasicProcedure(const QString& module, const QString& text)
{
    // basicModule() throws for an unknown module, so its presence is checked first. A new module
    // starts from an empty source, and setBasicModule() then makes it, along with the Standard
    // library if need be.
    const QString source = basicModules().contains(module) ? basicModule(module) : QString();
    setBasicModule(module, basic::addProcedure(source, text));
}

namespace {

// Common end of callMacro() and callMacroFor(). Here d belongs to the document that holds the
// macro, not to the one the macro acts on, so the trust flag, the script cache and the provider
// are all taken from the macro's document.
QVariant invoke(Document::Private& d, const QString& name, const Sequence<Any>& params)
{
    if (!d.trusted) {
        throw dv::Error(QStringLiteral("The macro %1 may not run: its document was not opened as one of the "
                                       "program's own.")
                            .arg(name));
    }
    // The URL is built before the office is involved, so a malformed name fails early. It is also
    // the key of the script cache, which means "Module1.Main" and "Standard.Module1.Main" share
    // one entry.
    const QString url = scriptUrl(name);
    return d.call(QStringLiteral("running the macro %1").arg(name), [&] {
        // An unknown key yields a null reference, which leads to the lookup below.
        Reference<css::script::provider::XScript> script = d.scripts.value(url);
        if (!script.is()) {
            const Reference<css::script::provider::XScriptProvider> provider =
                Reference<css::script::provider::XScriptProviderSupplier>(d.model, UNO_QUERY_THROW)
                    ->getScriptProvider();
            script = provider->getScript(toOU(url));
            // Without keepsScripts nothing is stored and each call fetches the script anew.
            if (d.keepsScripts)
                d.scripts.insert(url, script);
        }
        // invoke() requires both of these for arguments the macro changed. They are not read
        // afterwards: a caller gets the macro's return value and nothing else.
        Sequence<sal_Int16> outIndex;
        Sequence<Any> outParams;
        return toVariant(script->invoke(params, outIndex, outParams));
    });
}

} // namespace

QVariant Document::callMacro(const QString& name, const QVariantList& args)
{
    Sequence<Any> params(args.size());
    for (qsizetype i = 0; i < args.size(); ++i)
        params.getArray()[i] = toAny(args[i]);
    return invoke(*d, name, params);
}

QVariant Document::callMacroFor(const Document& target, const QString& name, const QVariantList& args)
{
    // The target is passed as a reference to its model, an object living in its own office
    // session, so both documents must share that session.
    if (target.d->session != d->session)
        throw dv::Error(QStringLiteral("The macro %1 cannot act on a document of another office.").arg(name));
    if (target.d->closed)
        throw dv::Error(QStringLiteral("The macro %1 cannot act on a closed document.").arg(name));
    // One slot more than args, as the target's model takes the first: args {5, "x"} reach the
    // macro as (model, 5, "x").
    Sequence<Any> params(args.size() + 1);
    params.getArray()[0] = Any(target.d->model);
    for (qsizetype i = 0; i < args.size(); ++i)
        params.getArray()[i + 1] = toAny(args[i]);
    return invoke(*d, name, params);
}

} // namespace office
