#include "wordhost/documentmaker.h"

#include "common/error.h"
#include "wordhost/wordhost.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace wordhost {

struct DocumentMaker::EngineState
{
};

DocumentMaker::DocumentMaker(QString templatePath)
    : m_templatePath(std::move(templatePath))
{
}

DocumentMaker::~DocumentMaker() = default;

bool DocumentMaker::engineCanFill()
{
    m_engineChecked = true;
    return m_engine != nullptr;
}

FilledDocument DocumentMaker::fillByEngine(const Resolve&) const
{
    throw dv::Error(QStringLiteral("The fill engine does not fill documents from %1.").arg(m_templatePath));
}

FilledDocument DocumentMaker::fillByOffice(WordHost& host, const Resolve& resolve)
{
    const TConvertList previous = host.OnGetBookMarks();
    const bool previousFill = host.FillOnActivate();
    host.SetOnGetBookMarks([&resolve](WordHost* sender, const dv::StringList& source, dv::StringList& dest) {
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
    if (!QFileInfo(m_templatePath).isFile())
        throw dv::Error(QStringLiteral("The template %1 does not exist.").arg(QDir::toNativeSeparators(m_templatePath)));
    host.NewFromTemplate(m_templatePath);
    FilledDocument made;
    try {
        host.SetTemplatePath(m_templatePath);
        host.SetFillOnActivate(true);
        host.ActivateDocument();
        made.bytes = host.SaveToBytes();
        made.format = host.storedFormat().value_or(office::Format::Odt);
    } catch (...) {
        host.DestroyDocument();
        throw;
    }
    host.DestroyDocument();
    return made;
}

FilledDocument DocumentMaker::fill(WordHost& host, const Resolve& resolve)
{
    if (!m_engineChecked)
        engineCanFill();
    if (m_engine) {
        try {
            return fillByEngine(resolve);
        } catch (const dv::Error&) {
            // The office makes what the engine cannot.
        }
    }
    return fillByOffice(host, resolve);
}

} // namespace wordhost
