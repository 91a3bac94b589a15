#pragma once

// Private to the office library: conversions between Qt and UNO values, and the one place where
// UNO exceptions become dv::Error.

#include "common/error.h"

#include <QLoggingCategory>
#include <QString>
#include <QVariant>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/ustring.hxx>

#include <atomic>
#include <initializer_list>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcOffice)

namespace office::detail {

inline rtl::OUString toOU(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

inline QString toQ(const rtl::OUString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

inline css::beans::PropertyValue prop(const char* name, const css::uno::Any& value)
{
    css::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

css::uno::Sequence<css::beans::PropertyValue> props(std::initializer_list<css::beans::PropertyValue> list);

QString fileUrl(const QString& path);
QString localPath(const QString& url);

// Macro arguments and results, document property values.
css::uno::Any toAny(const QVariant& value);
QVariant toVariant(const css::uno::Any& value);

// The message of a caught UNO exception (cppu::getCaughtException()), with the messages of the
// exceptions it wraps.
QString messageOf(const css::uno::Any& exception);

// What documents of one office process share. A lost session stays lost: its office is gone.
struct Session
{
    css::uno::Reference<css::uno::XComponentContext> context;
    css::uno::Reference<css::uno::XInterface> desktop;
    qint64 pid = 0;
    std::atomic<bool> lost{false};
    std::atomic<bool> shutDown{false};
};

// Whether the exception says the connection to the office is gone.
bool isConnectionLost(const css::uno::Any& exception);

[[noreturn]] void throwLost(const Session& session, const QString& doing);
[[noreturn]] void throwFailed(const QString& doing, const QString& reason);

// Runs an office call. UNO exceptions become dv::Error naming what was being done ("storing the
// document"); a lost connection marks the session lost and says so.
template <class F> auto guarded(Session& session, const QString& doing, F&& f) -> decltype(f())
{
    if (session.lost)
        throwLost(session, doing);
    try {
        return f();
    } catch (const css::uno::Exception&) {
        const css::uno::Any e = cppu::getCaughtException();
        if (isConnectionLost(e)) {
            session.lost = true;
            throwLost(session, doing);
        }
        throwFailed(doing, messageOf(e));
    }
}

} // namespace office::detail
