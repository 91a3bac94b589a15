/*
 * Answers the office's questions during an operation without showing a dialog, and keeps a bounded
 * record of them. The office hands the handler a request and a set of continuations; the request's
 * type decides the wanted answer, a matching continuation is looked up, the outcome is logged, and
 * only then is the continuation selected. The log is shared between the handlers and the code that
 * runs the operation, so its methods take a mutex. An operation reads count() before it starts and
 * passes that number to since() to get what was asked from then on.
 */
#include "wordhost/office/interaction.h"

#include "wordhost/office/unoutil.h"

#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <cppuhelper/implbase1.hxx>

namespace office::detail {

using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace {

// Beyond this the oldest entry goes; m_dropped counts the losses, so a position taken from count()
// stays usable.
constexpr qsizetype maxEntries = 300;

enum class Answer
{
    Approve,
    Disapprove,
    Abort,
};

// A type that none of the tests matches is aborted, so an unfamiliar question stops the operation
// instead of letting it go on.
Answer answerFor(const css::uno::Any& request)
{
    const QString type = toQ(request.getValueTypeName());
    // ErrCode is signed, hence the cast before the bit test: 0x80000123 is approved, 0x00000123 is
    // aborted.
    css::task::ErrorCodeRequest errorCode;
    if (request >>= errorCode) {
        // The office's error codes carry a warning bit; warnings let the operation go on.
        return (sal_uInt32(errorCode.ErrCode) & 0x80000000u) ? Answer::Approve : Answer::Abort;
    }
    if (type.endsWith(QLatin1String("DocumentMacroConfirmationRequest")))
        return Answer::Disapprove;
    // Compared as whole type names, so a type derived from one of these does not match and is
    // aborted.
    static const char* const goOn[] = {
        "com.sun.star.document.LockedDocumentRequest",  "com.sun.star.document.LockFileIgnoreRequest",
        "com.sun.star.document.LockFileCorruptRequest", "com.sun.star.document.OwnLockOnDocumentRequest",
        "com.sun.star.document.LockedOnSavingRequest",  "com.sun.star.document.ChangedByOthersRequest",
    };
    for (const char* name : goOn) {
        if (type == QLatin1String(name))
            return Answer::Approve;
    }
    return Answer::Abort;
}

QString describe(const css::uno::Any& request)
{
    QString text = toQ(request.getValueTypeName());
    css::task::ErrorCodeRequest errorCode;
    if (request >>= errorCode)
        text +=
            QStringLiteral(" (error code 0x%1)").arg(sal_uInt32(errorCode.ErrCode), 8, 16, QLatin1Char('0'));
    // The message is read from exceptions only; a request of another type is described by its type
    // name.
    const QString message =
        request.getValueTypeClass() == css::uno::TypeClass_EXCEPTION ? messageOf(request) : QString();
    if (!message.isEmpty() && message != toQ(request.getValueTypeName()))
        text += QStringLiteral(": ") + message;
    return text;
}

class Handler : public cppu::WeakImplHelper1<css::task::XInteractionHandler2>
{
public:
    Handler(std::shared_ptr<InteractionLog> log, QString doing)
        : m_log(std::move(log)), m_doing(std::move(doing))
    {
    }

    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override
    {
        handleInteractionRequest(request);
    }

    // Returns whether a continuation was selected. A null request is turned down without a log
    // entry.
    sal_Bool SAL_CALL
    handleInteractionRequest(const Reference<css::task::XInteractionRequest>& request) override
    {
        if (!request.is())
            return false;
        const css::uno::Any what = request->getRequest();
        const css::uno::Sequence<Reference<css::task::XInteractionContinuation>> continuations =
            request->getContinuations();
        Answer wanted = answerFor(what);
        Reference<css::task::XInteractionContinuation> chosen = pick(continuations, wanted);
        // Fall back to whatever ends the question without a person.
        for (Answer other : {Answer::Abort, Answer::Disapprove, Answer::Approve}) {
            // Abort comes first, so approval is the last resort when the wanted answer is not
            // offered. wanted changes along with the choice because the log text is taken from it.
            if (chosen.is())
                break;
            wanted = other;
            chosen = pick(continuations, other);
        }
        // None of the three kinds was offered; the first continuation is taken so that the
        // question still ends.
        if (!chosen.is() && continuations.getLength() > 0)
            chosen = continuations[0];
        const char* answer = !chosen.is()                   ? "no answer possible"
                             : wanted == Answer::Approve    ? "approved"
                             : wanted == Answer::Disapprove ? "refused"
                                                            : "aborted";
        m_log->add(QStringLiteral("%1: %2 -> %3").arg(m_doing, describe(what), QLatin1String(answer)));
        if (chosen.is())
            chosen->select();
        return chosen.is();
    }

private:
    // A continuation shows its kind only by the interface it supports, so each is queried in turn.
    // The first that fits wins; an empty reference means that none does.
    static Reference<css::task::XInteractionContinuation>
    pick(const css::uno::Sequence<Reference<css::task::XInteractionContinuation>>& continuations,
         Answer answer)
    {
        for (const Reference<css::task::XInteractionContinuation>& c : continuations) {
            const bool fits = answer == Answer::Approve
                                  ? Reference<css::task::XInteractionApprove>(c, UNO_QUERY).is()
                              : answer == Answer::Disapprove
                                  ? Reference<css::task::XInteractionDisapprove>(c, UNO_QUERY).is()
                                  : Reference<css::task::XInteractionAbort>(c, UNO_QUERY).is();
            if (fits)
                return c;
        }
        return {};
    }

    std::shared_ptr<InteractionLog> m_log;
    QString m_doing;
};

} // namespace

void InteractionLog::add(const QString& entry)
{
    qCInfo(lcOffice).noquote() << "office asked:" << entry;
    std::lock_guard lock(m_mutex);
    m_entries.append(entry);
    if (m_entries.size() > maxEntries) {
        m_entries.removeFirst();
        ++m_dropped;
    }
}

QStringList InteractionLog::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

// Counts everything ever added, dropped entries included; the list's size alone would stop growing
// at 300.
qsizetype InteractionLog::count() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped + m_entries.size();
}

// With 310 entries added, 10 are dropped: since(305) starts at index 295 and returns the last 5.
// since(4) gives -6, which is raised to 0, so the 300 entries still held are returned.
QStringList InteractionLog::since(qsizetype count) const
{
    std::lock_guard lock(m_mutex);
    const qsizetype first = count - m_dropped;
    return m_entries.mid(qMax<qsizetype>(0, first));
}

Reference<css::task::XInteractionHandler> makeInteractionHandler(std::shared_ptr<InteractionLog> log,
                                                                 const QString& doing)
{
    return new Handler(std::move(log), doing);
}

} // namespace office::detail
