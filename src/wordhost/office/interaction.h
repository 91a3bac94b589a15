#pragma once

// Private: the interaction handler every load and store passes, so that no office dialog ever waits
// for a person.

#include <QString>
#include <QStringList>
#include <com/sun/star/task/XInteractionHandler2.hpp>

#include <memory>
#include <mutex>

namespace office::detail {

// What the office asked, kept for the log. Written on the bridge's threads.
class InteractionLog
{
public:
    void add(const QString& entry);
    QStringList entries() const;
    // Entries added after the given count of entries (for the error message of one operation).
    QStringList since(qsizetype count) const;
    qsizetype count() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_entries;
    qsizetype m_dropped = 0;
};

// Answers every request at once: warnings and lock questions are approved, macro confirmations
// refused, everything else aborted; each request is recorded with what was being done.
css::uno::Reference<css::task::XInteractionHandler>
makeInteractionHandler(std::shared_ptr<InteractionLog> log, const QString& doing);

} // namespace office::detail
