/*
 * Converts values between Qt and UNO and turns UNO exceptions into readable errors. toAny() and
 * toVariant() call themselves for list elements, so nested lists work in both directions. They are
 * not exact inverses: a QStringList comes back as a QVariantList, and a large integer as a double.
 * A type without a counterpart makes toAny() throw, while toVariant() gives an invalid QVariant.
 * For failures, isConnectionLost() tells a broken connection from other errors, messageOf() builds
 * the text, and throwLost() and throwFailed() raise the matching exception.
 */
#include "wordhost/office/unoutil.h"

#include "wordhost/office/errors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <com/sun/star/lang/WrappedTargetException.hpp>
#include <com/sun/star/lang/WrappedTargetRuntimeException.hpp>
#include <com/sun/star/script/provider/ScriptErrorRaisedException.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/DateTime.hpp>
#include <typelib/typedescription.h>
#include <uno/sequence2.h>

#include <limits>

Q_LOGGING_CATEGORY(lcOffice, "dorvalis.office")

namespace office::detail {

using css::uno::Any;
using css::uno::Sequence;

css::uno::Sequence<css::beans::PropertyValue> props(std::initializer_list<css::beans::PropertyValue> list)
{
    // The sequence gets its full length first; getArray() then gives writable storage that the
    // loop fills in order.
    Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    css::beans::PropertyValue* out = seq.getArray();
    for (const css::beans::PropertyValue& p : list)
        *out++ = p;
    return seq;
}

QString fileUrl(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

QString localPath(const QString& url)
{
    // Anything that is not a file URL comes back unchanged, including a plain path, which has no
    // scheme.
    const QUrl u(url);
    if (u.isLocalFile())
        return u.toLocalFile();
    return url;
}

Any toAny(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        // Both an invalid QVariant and a null pointer become a void Any, which toVariant() turns
        // back into an invalid QVariant.
        return Any();
    case QMetaType::Bool:
        return Any(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Any(sal_Int32(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        // Basic's Long is 32 bits; larger numbers travel as Double, which Basic reads exactly
        // up to 2^53.
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // For example, 2147483647 still fits and stays a Long, while 3000000000 becomes the Double
        // 3000000000.0.
        if (ok && v >= std::numeric_limits<sal_Int32>::min() && v <= std::numeric_limits<sal_Int32>::max())
            return Any(sal_Int32(v));
        return Any(value.toDouble());
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Any(value.toDouble());
    case QMetaType::QString:
        return Any(toOU(value.toString()));
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return Any(css::util::Date(sal_uInt16(d.day()), sal_uInt16(d.month()), sal_Int16(d.year())));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        // UNO counts nanoseconds: 250 ms become 250000000. The fields are the clock time as the
        // QDateTime shows it; its time zone is not passed on, and the last argument marks the
        // value as not UTC.
        return Any(css::util::DateTime(sal_uInt32(t.msec()) * 1000000u, sal_uInt16(t.second()),
                                       sal_uInt16(t.minute()), sal_uInt16(t.hour()), sal_uInt16(d.day()),
                                       sal_uInt16(d.month()), sal_Int16(d.year()), false));
    }
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        // Each string is wrapped in an Any, so the office sees the same sequence type as for a
        // QVariantList.
        Sequence<Any> seq(list.size());
        Any* out = seq.getArray();
        for (const QString& s : list)
            *out++ = Any(toOU(s));
        return Any(seq);
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        Sequence<Any> seq(list.size());
        Any* out = seq.getArray();
        for (const QVariant& v : list)
            *out++ = toAny(v);
        return Any(seq);
    }
    default:
        throw dv::Error(QStringLiteral("A value of type %1 cannot be passed to the office.")
                            .arg(QString::fromLatin1(value.typeName())));
    }
}

namespace {

// Works on the type description at run time, so one function handles sequences of whatever element
// type. If the sequence type has no description the result is invalid; if only the element type
// has none, the list is empty.
QVariant sequenceToVariant(const Any& value)
{
    typelib_TypeDescription* td = nullptr;
    value.getValueType().getDescription(&td);
    if (!td)
        return {};
    // For a sequence type, pType names the element type. This reference belongs to td, so td is
    // released only at the end.
    typelib_TypeDescriptionReference* elementRef =
        reinterpret_cast<typelib_IndirectTypeDescription*>(td)->pType;
    typelib_TypeDescription* elementTd = nullptr;
    typelib_typedescriptionreference_getDescription(&elementTd, elementRef);
    QVariantList list;
    if (elementTd) {
        // An Any that holds a sequence stores a pointer to the uno_Sequence, hence the extra
        // dereference.
        const uno_Sequence* seq = *static_cast<uno_Sequence* const*>(value.getValue());
        const sal_Int32 size = elementTd->nSize;
        list.reserve(seq->nElements);
        // Elements lie side by side, nSize bytes apart: with 4-byte integers, element 2 starts at
        // byte 8. Building an Any from an element that is itself an Any copies its content instead
        // of nesting it.
        for (sal_Int32 i = 0; i < seq->nElements; ++i)
            list.append(toVariant(Any(seq->elements + i * size, css::uno::Type(elementRef))));
        typelib_typedescription_release(elementTd);
    }
    typelib_typedescription_release(td);
    return list;
}

} // namespace

QVariant toVariant(const Any& value)
{
    switch (value.getValueTypeClass()) {
    case css::uno::TypeClass_VOID:
        return {};
    case css::uno::TypeClass_BOOLEAN:
        return value.get<bool>();
    case css::uno::TypeClass_BYTE:
        return int(value.get<sal_Int8>());
    case css::uno::TypeClass_SHORT:
        return int(value.get<sal_Int16>());
    case css::uno::TypeClass_UNSIGNED_SHORT:
        return int(*static_cast<const sal_uInt16*>(value.getValue()));
    case css::uno::TypeClass_LONG:
        return int(value.get<sal_Int32>());
    case css::uno::TypeClass_UNSIGNED_LONG:
        // Values go up to 4294967295, more than an int holds, so the wider type is used.
        return qlonglong(value.get<sal_uInt32>());
    case css::uno::TypeClass_HYPER:
        return qlonglong(value.get<sal_Int64>());
    case css::uno::TypeClass_UNSIGNED_HYPER:
        return qulonglong(value.get<sal_uInt64>());
    case css::uno::TypeClass_FLOAT:
        return double(value.get<float>());
    case css::uno::TypeClass_DOUBLE:
        return value.get<double>();
    case css::uno::TypeClass_CHAR:
        return QString(QChar(*static_cast<const sal_Unicode*>(value.getValue())));
    case css::uno::TypeClass_STRING:
        return toQ(value.get<rtl::OUString>());
    case css::uno::TypeClass_ENUM:
        // Each UNO enum has a C++ type of its own, but all are stored as 32-bit numbers, so the
        // number is read straight from the storage.
        return int(*static_cast<const sal_Int32*>(value.getValue()));
    case css::uno::TypeClass_SEQUENCE:
        return sequenceToVariant(value);
    case css::uno::TypeClass_STRUCT: {
        // The extraction succeeds only when the struct type matches, so the types are tried in
        // turn; other structs give an invalid QVariant. Nanoseconds are cut to whole milliseconds,
        // 1999999 giving 1, and the IsUTC flag is not looked at.
        css::util::DateTime dt;
        if (value >>= dt) {
            return QDateTime(QDate(dt.Year, dt.Month, dt.Day),
                             QTime(dt.Hours, dt.Minutes, dt.Seconds, int(dt.NanoSeconds / 1000000)));
        }
        css::util::Date d;
        if (value >>= d)
            return QDate(d.Year, d.Month, d.Day);
        return {};
    }
    default:
        return {};
    }
}

namespace {

// The office appends where in its sources an exception was raised; that is not for the user.
QString withoutSourceLocations(QString message)
{
    // For example, "Load failed at ./sw/source/a.cxx:42" becomes "Load failed".
    static const QRegularExpression location(QStringLiteral(R"(\s*\bat \./[^\s:]+:\d+)"));
    return message.remove(location).trimmed();
}

} // namespace

// Joins the messages of an exception and of those wrapped in it, from the outside in. Something
// that is not an exception yields its type name, as does an exception without any text, so that an
// error is not reported with an empty reason.
QString messageOf(const Any& exception)
{
    // Extracting into the base type also accepts derived exceptions, but copies only the base
    // part; the more specific fields need the separate extractions below.
    css::uno::Exception e;
    if (!(exception >>= e))
        return toQ(exception.getValueTypeName());
    QString message = withoutSourceLocations(toQ(e.Message));
    css::script::provider::ScriptErrorRaisedException raised;
    if ((exception >>= raised) && raised.lineNum > 0)
        message += QStringLiteral(" (line %1)").arg(raised.lineNum);
    Any inner;
    css::lang::WrappedTargetException wrapped;
    css::lang::WrappedTargetRuntimeException wrappedRuntime;
    if (exception >>= wrapped)
        inner = wrapped.TargetException;
    else if (exception >>= wrappedRuntime)
        inner = wrappedRuntime.TargetException;
    // A void inner value ends the recursion. "Load failed" around "No access" gives "Load failed:
    // No access"; an outer message that already contains the inner text is left as it is.
    if (inner.getValueTypeClass() == css::uno::TypeClass_EXCEPTION) {
        const QString more = messageOf(inner);
        if (!more.isEmpty() && !message.contains(more))
            message = message.isEmpty() ? more : message + QStringLiteral(": ") + more;
    }
    if (message.isEmpty())
        message = toQ(exception.getValueTypeName());
    return message;
}

bool isConnectionLost(const Any& exception)
{
    // Other exception types are ordinary failures. The type alone does not decide, since a living
    // office can raise a RuntimeException as well, so the text is checked too.
    css::uno::RuntimeException e;
    if (!(exception >>= e))
        return false;
    // The bridge's own words when the pipe to the office is gone.
    return toQ(e.Message).contains(QLatin1String("URP bridge"), Qt::CaseInsensitive);
}

// Does not return. The session's shutDown flag separates an end we asked for from a crash. The
// phrase in doing has to fit after both "before" and "while", such as "saving the document".
void throwLost(const Session& session, const QString& doing)
{
    if (session.shutDown) {
        throw OfficeLost(
            QStringLiteral("The office was shut down before %1; the document is no longer open.").arg(doing));
    }
    throw OfficeLost(QStringLiteral("The office ended unexpectedly while %1; "
                                   "the next office operation starts a new office.")
                        .arg(doing));
}

void throwFailed(const QString& doing, const QString& reason)
{
    // Both texts are filled in by one call, so a percent sign with a digit inside doing is not
    // replaced by the reason.
    throw dv::Error(QStringLiteral("The office failed while %1: %2").arg(doing, reason));
}

} // namespace office::detail
