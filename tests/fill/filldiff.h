#pragma once

// The differential check of the fill engine: one template, one owner's answer, the document made
// once by the office (the host running the filling macros) and once by the engine, both loaded
// in the office and compared by what a reader sees: the body's text with every marker pair and
// inserted paragraph, the tables' cells, the bookmarks, and the form fields' names and values.
// A row names its template by file name, so ODF and Word templates (.ott, .dotx) share the table.

#include "host/hosttest.h"
#include "fill/fill.h"
#include "fill/package.h"
#include "wordhost/documentmaker.h"
#include "wordhost/filling.h"

#include <QFileInfo>
#include <QElapsedTimer>
#include <QUrl>
#include <pugixml.hpp>

namespace filldiff {

struct Row
{
    // The template's file name; its suffix names the format it is saved in.
    QString templateName;
    // The template's body as ODF (flat or packaged), made into the template by the office.
    QByteArray body;
    QStringList ties;
    QList<hosttest::Answer> answer;
    // The template asks for protection of its documents.
    bool protect = false;
};

// The owner's answer as the engine takes it, by the host's own rules for the macros' arrays.
inline fill::Answers engineAnswers(const QList<hosttest::Answer>& answer)
{
    dv::StringList lines;
    for (const hosttest::Answer& line : answer)
        lines.append(line.line, line.kind);
    return wordhost::engineAnswers(lines);
}

// The text of the headers and footers of an ODF text: their paragraphs' text with bookmarks as
// {name}, {name[} and {]name}.
inline QString headersOf(const QByteArray& odt)
{
    const fill::Package package(odt, QStringLiteral("headers.odt"));
    const QByteArray xml = package.read(QStringLiteral("styles.xml"));
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata);
    QString text;
    struct Walker : pugi::xml_tree_walker
    {
        QString* text;
        bool for_each(pugi::xml_node& n) override
        {
            const QString name = QString::fromUtf8(n.name());
            const QString mark = QString::fromUtf8(n.attribute("text:name").value());
            if (n.type() == pugi::node_pcdata)
                *text += QString::fromUtf8(n.value());
            else if (name == QLatin1String("text:s"))
                *text += QString(n.attribute("text:c").as_int(1), u' ');
            else if (name == QLatin1String("text:bookmark"))
                *text += QStringLiteral("{%1}").arg(mark);
            else if (name == QLatin1String("text:bookmark-start"))
                *text += QStringLiteral("{%1[}").arg(mark);
            else if (name == QLatin1String("text:bookmark-end"))
                *text += QStringLiteral("{]%1}").arg(mark);
            else if (name == QLatin1String("text:p"))
                *text += u'\n';
            return true;
        }
    } w;
    w.text = &text;
    doc.document_element().child("office:master-styles").traverse(w);
    return hosttest::markersInOrder(text);
}

// What a reader of the document sees, read in the office.
struct Seen
{
    QString text;
    QString headers;
    QList<QStringList> tables;
    QStringList tableStyles;
    QStringList bookmarks;
    QStringList fields;
    bool protectForm = false;

    static Seen of(const hosttest::HostFixture& f, const QByteArray& stored)
    {
        Seen s;
        const std::unique_ptr<office::Document> doc = f.reopen(stored);
        // Stored again by the office: what it read, written as it writes.
        const QByteArray odt = doc->storeToBytes(office::Format::Odt);
        const macrotest::Body body = macrotest::bodyOf(odt);
        s.headers = headersOf(odt);
        s.text = hosttest::markersInOrder(body.text);
        for (const macrotest::Table& t : body.tables) {
            s.tables.append(t.rows);
            s.tableStyles.append(t.style);
        }
        s.bookmarks = doc->bookmarks();
        s.protectForm = doc->protectForm();
        s.bookmarks.sort();
        for (const office::FormField& field : doc->formFields()) {
            s.fields.append(QStringLiteral("%1=%2%3").arg(field.name, field.result,
                                                          field.type == office::FormFieldType::CheckBox
                                                              ? (field.checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                                                              : QString()));
            if (field.type == office::FormFieldType::Date)
                s.fields.last() += QLatin1Char(' ') + field.dateFormat;
        }
        return s;
    }
};

class Harness
{
public:
    explicit Harness(hosttest::HostFixture& fixture)
        : f(fixture)
    {
    }

    // The template as the template workspace saves it: the body opened in the office, the ties
    // set, stored in the format its name asks for.
    QString makeTemplate(const Row& row) const
    {
        office::LoadOptions trusted;
        trusted.trusted = true;
        const std::unique_ptr<office::Document> doc = f.office->loadBytes(row.body, trusted);
        const QString draft = f.path(QStringLiteral("draft-") + QFileInfo(row.templateName).completeBaseName() +
                                     QStringLiteral(".ott"));
        doc->storeToFile(draft, office::Format::Ott);
        const std::unique_ptr<wordhost::WordHost> workspace = f.host();
        workspace->LoadFromFile(draft);
        workspace->ActivateDocument();
        hosttest::HostFixture::setTies(*workspace, row.ties);
        if (row.protect)
            workspace->DocumentObject()->setProtectForm(true);
        const QString file = f.path(row.templateName);
        QFile::remove(file);
        workspace->SaveToFile(file);
        workspace->CloseDocument();
        workspace->DestroyDocument();
        QFile::remove(draft);
        return file;
    }

    QByteArray byOffice(const QString& templatePath, const Row& row) const
    {
        wordhost::DocumentMaker maker(templatePath);
        const std::unique_ptr<wordhost::WordHost> host = f.host();
        const wordhost::Resolve resolve = [&](const dv::StringList&) {
            dv::StringList lines;
            for (const hosttest::Answer& a : row.answer)
                lines.append(a.line, a.kind);
            return lines;
        };
        return maker.fillByOffice(*host, resolve).bytes;
    }

    // Other formats of linked files come in as the office converts them.
    fill::Options options() const
    {
        fill::Options o;
        o.convert = [this](const QString& path, fill::Family into) -> std::optional<QByteArray> {
            try {
                const std::unique_ptr<office::Document> doc = f.office->loadFile(path);
                return doc->storeToBytes(into == fill::Family::Odf ? office::Format::Odt : office::Format::Docx);
            } catch (const dv::Error&) {
                return std::nullopt;
            }
        };
        return o;
    }

    QByteArray byEngine(const QString& templatePath, const Row& row, double* ms = nullptr) const
    {
        QFile file(templatePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        fill::DocumentInfo info;
        info.templateUrl = QUrl::fromLocalFile(templatePath).toString();
        info.created = QDateTime::currentDateTime();
        info.protectForm = row.protect;
        const fill::Options o = options();
        QElapsedTimer timer;
        timer.start();
        const QByteArray made =
            fill::Template::load(bytes, QFileInfo(templatePath).fileName())->fill(engineAnswers(row.answer), info, o);
        if (ms)
            *ms = timer.nsecsElapsed() / 1e6;
        return made;
    }

    // Both ways made and compared.
    void compare(const Row& row) const
    {
        const QString templatePath = makeTemplate(row);
        compareFrom(templatePath, row);
    }

    void compareFrom(const QString& templatePath, const Row& row) const
    {
        const Seen office = Seen::of(f, byOffice(templatePath, row));
        const Seen engine = Seen::of(f, byEngine(templatePath, row));
        QCOMPARE(engine.text, office.text);
        QCOMPARE(engine.headers, office.headers);
        QCOMPARE(engine.tables, office.tables);
        QCOMPARE(engine.tableStyles, office.tableStyles);
        QCOMPARE(engine.bookmarks, office.bookmarks);
        QCOMPARE(engine.fields, office.fields);
        QCOMPARE(engine.protectForm, office.protectForm);
    }

    hosttest::HostFixture& f;
};

} // namespace filldiff

Q_DECLARE_METATYPE(filldiff::Row)
