#pragma once

// A test double of the fill engine (fill::Template), for the plumbing around it while the engine
// itself cannot fill: it takes every package it is given, records what it is asked, and answers
// with bytes of the test's choosing (or Unsupported).

#include "fill/fill.h"
#include "wordhost/documentmaker.h"

#include <QMutex>
#include <QScopeGuard>

namespace enginetest {

struct Recorder
{
    struct Call
    {
        fill::Answers answers;
        fill::DocumentInfo info;
    };

    mutable QMutex lock;
    QList<Call> calls;
    QStringList loaded;
    // What fill gives; the template's own bytes when empty.
    std::function<QByteArray(const fill::Answers&)> result;
    bool unsupported = false;
    // Each linked file is asked of Options::convert into this family; what it gave.
    std::optional<fill::Family> convertLinks;
    QList<std::optional<QByteArray>> converted;

    int callCount() const
    {
        QMutexLocker l(&lock);
        return int(calls.size());
    }
};

class TemplateDouble : public fill::Template
{
public:
    TemplateDouble(QByteArray bytes, QString name, std::shared_ptr<Recorder> recorder)
        : m_bytes(std::move(bytes)), m_name(std::move(name)), m_recorder(std::move(recorder))
    {
    }

    fill::Family family() const override { return fill::familyOf(m_name).value_or(fill::Family::Odf); }
    bool isTemplate() const override
    {
        return m_name.endsWith(QLatin1String(".ott")) || m_name.endsWith(QLatin1String(".dotx"));
    }
    QStringList bookmarks() const override { return {}; }

    QByteArray fill(const fill::Answers& answers, const fill::DocumentInfo& info,
                    const fill::Options& options) const override
    {
        {
            QMutexLocker l(&m_recorder->lock);
            m_recorder->calls.append({answers, info});
        }
        if (m_recorder->convertLinks) {
            for (const fill::Answers::Files& files : answers.links) {
                for (const QString& path : files.paths) {
                    const std::optional<QByteArray> bytes = options.convert(path, *m_recorder->convertLinks);
                    QMutexLocker l(&m_recorder->lock);
                    m_recorder->converted.append(bytes);
                }
            }
        }
        if (m_recorder->unsupported)
            throw fill::Unsupported(QStringLiteral("The double does not fill %1.").arg(m_name));
        return m_recorder->result ? m_recorder->result(answers) : m_bytes;
    }

private:
    QByteArray m_bytes;
    QString m_name;
    std::shared_ptr<Recorder> m_recorder;
};

// Makes the document maker load the double until the guard goes.
[[nodiscard]] inline auto useDouble(const std::shared_ptr<Recorder>& recorder)
{
    wordhost::DocumentMaker::setEngineLoaderForTests([recorder](QByteArray bytes, const QString& name) {
        {
            QMutexLocker l(&recorder->lock);
            recorder->loaded.append(name);
        }
        return std::make_shared<const TemplateDouble>(std::move(bytes), name, recorder);
    });
    return qScopeGuard([] { wordhost::DocumentMaker::setEngineLoaderForTests({}); });
}

// The answers as text, to compare in one piece.
inline QString dump(const fill::Answers& a)
{
    QStringList out;
    const auto shown = [](QString s) {
        return s.replace(u'\t', QLatin1String("\\t")).replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    };
    for (const auto& v : a.bookmarks)
        out.append(QStringLiteral("bookmark %1=%2").arg(v.name, shown(v.text)));
    for (const auto& v : a.tables)
        out.append(QStringLiteral("table %1=%2").arg(v.name, shown(v.text)));
    for (const auto& f : a.links)
        out.append(QStringLiteral("links %1=%2").arg(f.name, f.paths.join(u';')));
    for (const auto& f : a.formFields)
        out.append(QStringLiteral("field %1#%2=%3").arg(f.name).arg(f.position).arg(f.value));
    return out.join(u'\n');
}

// Whether the engine that is built in fills plain documents yet.
inline bool realEngineFills(const QByteArray& plainTemplate, const QString& name)
{
    try {
        fill::Template::load(plainTemplate, name)->fill({}, {}, {});
        return true;
    } catch (const fill::Unsupported&) {
        return false;
    }
}

} // namespace enginetest
