/*
 * Turns requests of the form name=key into answers by reading from the archive what each key
 * stands for: a stored query, a link list or a field of a table. SetActive opens the connection
 * and starts Resolve, which takes the requests off InList one at a time. For each, resolveRequest
 * gets the function from lookUp or from the remembered ones, writes the answer to OutList and
 * records its kind there. Stored queries run through resolveQueryText, which testQuery shares.
 * Parameter values come from the owner's two handlers, one asked before a statement runs, the
 * other about the values it returns.
 */
#include "resolver/DB2List.h"

#include "archive/archive.h"
#include "archive/query.h"
#include "common/dateformats.h"
#include "resolver/macros.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcResolver, "dorvalis.resolver", QtWarningMsg)

namespace resolver {

namespace {

constexpr qint64 kQueryTable = 1000000;
constexpr qint64 kLinksTable = 2000000;

const QString kSelectFunction = QStringLiteral("Select Field_Name,ID_Table from Fields where ID_Field=%1");
const QString kSelectQueryText = QStringLiteral("Select Query From Queries_SQL Where ID_Field=%1");
const QString kSelectLinkText = QStringLiteral("Select Link From Links_List Where ID_Field=%1");
const QString kSelectFieldTable = QStringLiteral("Select Tables.Table_Name from Tables,Fields where "
                                                 "Fields.ID_Field=%1 and Fields.ID_Table=Tables.ID_Table");
// The client's key is bound, not written in: the statement is then the same for every client and
// prepared once per connection, where a batch would prepare one per field and client.
const QString kSelectFieldValue = QStringLiteral("Select %1 From %2 Where ID=:ID");

bool isBlankChar(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString variantText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return dv::dateformats::shortDateText(v.toDate());
    case QMetaType::QDateTime:
        return dv::dateformats::shortDateTimeText(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

} // namespace

// Rebuilding the text from the parsed number gives one spelling per key: " +007 " and "7" both
// become "7" and share one remembered function. A number beyond 64 bits fails the conversion and
// gives an empty text.
QString requestKey(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlankChar(text.at(b)))
        ++b;
    while (e > b && isBlankChar(text.at(e - 1)))
        --e;
    const QStringView v = QStringView(text).mid(b, e - b);
    qsizetype digits = 0;
    if (!v.isEmpty() && (v.front() == u'+' || v.front() == u'-'))
        digits = 1;
    if (digits == v.size())
        return QString();
    for (qsizetype i = digits; i < v.size(); ++i) {
        if (v.at(i) < u'0' || v.at(i) > u'9')
            return QString();
    }
    bool ok = false;
    const qint64 key = v.toLongLong(&ok);
    return ok ? QString::number(key) : QString();
}

QString linksAnswer(const QString& text)
{
    QString links = text;
    // Lists written on this platform may end their lines with LF alone.
    links.replace(QLatin1String("\r\n"), QLatin1String(";"));
    // Must follow the CR LF replacement: done first, it would leave a CR before each semicolon.
    links.replace(u'\n', u';');
    return links;
}

TDB2List::TDB2List(QObject* parent) : QObject(parent) {}

TDB2List::~TDB2List() = default;

void TDB2List::SetActive(bool value)
{
    if (m_connectionString.isEmpty()) {
        m_active = false;
        return;
    }
    if (value) {
        if (!m_connection) {
            // Cleared before opening, so that a failing open leaves the resolver inactive.
            m_active = false;
            m_connection = archive::open(archive::pathFromConnectionString(m_connectionString));
        }
    } else {
        m_connection.reset();
    }
    m_active = m_connection != nullptr;
    if (m_active)
        Resolve();
}

dv::StringList TDB2List::resolveTies(const dv::StringList& ties)
{
    m_inList.clear();
    for (int i = 0; i < ties.count(); ++i)
        m_inList.append(ties.at(i), ties.object(i));
    SetActive(true);
    dv::StringList answer;
    answer.assign(m_outList);
    return answer;
}

void TDB2List::SetConnectionString(const QString& text)
{
    if (text == m_connectionString)
        return;
    // An open connection belongs to the old archive: the next activation opens the new one.
    m_connection.reset();
    m_active = false;
    m_connectionString = text;
}

void TDB2List::Resolve()
{
    m_outList.clear();
    if (m_inList.isEmpty() || !m_connection)
        return;
    archive::Query query(*m_connection);
    while (!m_inList.isEmpty()) {
        const QString name = m_inList.name(0);
        // The loop works on the first line until none is left. A line without a name ends the run;
        // it and the lines after it stay in InList.
        if (name.isEmpty())
            break;
        const QString key = requestKey(m_inList.value(name));
        if (!key.isEmpty()) {
            try {
                resolveRequest(query, name, key);
            } catch (const std::exception& e) {
                qCDebug(lcResolver) << "request" << name << "=" << key << "failed:" << e.what();
            } catch (...) {
                qCDebug(lcResolver) << "request" << name << "=" << key << "failed";
            }
            query.close();
        }
        m_inList.removeName(name);
    }
}

// Reads in two steps: first the function's name and table number, then, depending on that number,
// its query text, its link text or the name of its table. A missing row or an empty Field_Name
// ends it early, and resolveRequest then produces no answer.
TDB2List::Function TDB2List::lookUp(archive::Query& query, const QString& key)
{
    Function f;
    query.setSql(kSelectFunction.arg(key));
    query.open();
    if (!query.eof()) {
        f.fieldName = query.field(QStringLiteral("Field_Name")).asString();
        f.table = query.field(QStringLiteral("ID_Table")).asInteger();
    }
    query.close();
    if (f.fieldName.isEmpty())
        return f;
    if (f.table == kQueryTable || f.table == kLinksTable) {
        const bool isQuery = f.table == kQueryTable;
        query.setSql((isQuery ? kSelectQueryText : kSelectLinkText).arg(key));
        query.open();
        if (!query.eof()) {
            f.hasText = true;
            f.text = query.field(isQuery ? QStringLiteral("Query") : QStringLiteral("Link")).asString();
        }
    } else {
        query.setSql(kSelectFieldTable.arg(key));
        query.open();
        if (!query.eof())
            f.tableName = query.field(QStringLiteral("Table_Name")).asString();
    }
    query.close();
    return f;
}

void TDB2List::resolveRequest(archive::Query& query, const QString& name, const QString& key)
{
    Function f;
    // Functions are remembered under their key. A lookUp that throws stores nothing and is tried
    // again next time, while a key without a function is remembered as an empty one.
    if (!m_remembersFunctions)
        f = lookUp(query, key);
    else if (const auto it = m_functions.constFind(key); it != m_functions.cend())
        f = it.value();
    else
        f = m_functions.insert(key, lookUp(query, key)).value();

    int kind = KindValue;
    if (!f.fieldName.isEmpty()) {
        if (f.table == kQueryTable) {
            if (f.hasText)
                kind = resolveQueryText(query, name, f.text);
        } else if (f.table == kLinksTable) {
            if (f.hasText) {
                m_outList.setValue(name, linksAnswer(f.text));
                kind = KindLinks;
            }
        } else {
            const QString id = askParam(m_onGetParamBefore, QStringLiteral("ID"));
            bool number = false;
            const qint64 idNumber = id.toLongLong(&number);
            // A query of its own: the owner's queries may name a parameter ID of their own.
            archive::Query value(query.connection());
            value.setSql(kSelectFieldValue.arg(f.fieldName, f.tableName));
            // A key that is not a number is bound as text: with ResolverParams attached and no
            // client set, ID arrives as "%ID%" and is compared as such.
            value.setParam(QStringLiteral("ID"), number ? QVariant(idNumber) : QVariant(id));
            value.open();
            if (!value.eof())
                m_outList.setValue(name, value.field(0).asString());
        }
    }

    // A request that found no text or row may have no line, and then there is nowhere to keep the
    // kind. An exception skips this step.
    const int line = m_outList.indexOfName(name);
    if (line >= 0)
        m_outList.setObject(line, kind);
}

int TDB2List::resolveQueryText(archive::Query& query, const QString& name, const QString& text)
{
    const auto before = [this](const QString& n) { return askParam(m_onGetParamBefore, n); };
    const auto after = [this](const QString& n) { return askParam(m_onGetParamAfter, n); };
    const QString colnum = QStringLiteral("%COLNUM%");
    const QString rownum = QStringLiteral("%ROWNUM%");
    const QString tab = QStringLiteral("%TAB%");
    const QString cr = QStringLiteral("%CR%");

    // The answer is built here and written to OutList when the query ends, also when it fails,
    // so that a failing statement leaves the rows before it, unfinished.
    QString answer = m_outList.value(name);
    try {
        // Parameters are replaced in the whole text before it is cut into statements. The
        // separator "%SQL%" looks like a macro too and is put to the handler; it survives because
        // ResolverParams answers an unknown name with that name in percent signs.
        StatementSplitter statements(substituteMacros(text, before));
        qint64 total = 0;
        for (QString sql = statements.next(); !isBlank(sql); sql = statements.next()) {
            query.setSql(sql);
            query.open();
            const int columns = query.fieldCount();
            // Row numbers start again with each statement, though the answer runs on.
            int row = 1;
            for (query.first(); !query.eof(); query.next()) {
                for (int c = 0; c < columns; ++c) {
                    QString value = query.field(c).asString();
                    value.replace(colnum, QString::number(c + 1));
                    // The column number goes in before the handler is asked. "%ROWNUM%" does reach
                    // the handler and must come back unchanged, as answerParam returns it when no
                    // such parameter is set, for the replacement after the row to find it.
                    answer += substituteMacros(value, after);
                    if (c < columns - 1)
                        answer += tab;
                }
                // In the whole answer so far: a row number a value still carries is this row's.
                answer.replace(rownum, QString::number(row));
                answer += cr;
                ++row;
            }
            total += query.recordCount();
            query.close();
        }
        // Cuts the last "%CR%", which is four characters. Two rows of two columns end as
        // a%TAB%b%CR%c%TAB%d.
        answer.chop(4);
        m_outList.setValue(name, answer);
        // Rows are counted over all statements: two statements with one row each give 2, hence
        // KindTable.
        return total > 1 ? KindTable : KindValue;
    } catch (...) {
        m_outList.setValue(name, answer);
        throw;
    }
}

TDB2List::Answer TDB2List::testQuery(const QString& text)
{
    if (!m_connection) {
        if (m_connectionString.isEmpty())
            throw dv::Error(QStringLiteral("The value resolver has no archive to run the query on."));
        // Opens without SetActive, which would also run the requests waiting in InList.
        m_connection = archive::open(archive::pathFromConnectionString(m_connectionString));
        m_active = true;
    }
    // Another name than any request's: the answer is built in OutList as Resolve builds it.
    const QString name = QStringLiteral("\x01test");
    m_outList.removeName(name);
    struct Cleanup
    {
        dv::StringList& list;
        const QString& name;
        ~Cleanup() { list.removeName(name); }
    } cleanup{m_outList, name};
    // Declared before the query, so that the query is destroyed first, then the read-only guard,
    // and after them the transaction, which is never committed here.
    archive::Transaction never(*m_connection);
    archive::ReadOnly readOnly(*m_connection);
    archive::Query query(*m_connection);
    Answer answer;
    answer.kind = resolveQueryText(query, name, text);
    answer.value = m_outList.value(name);
    return answer;
}

QString TDB2List::askParam(const TGetParamEvent& event, const QString& name)
{
    QVariant value = QStringLiteral("'");
    if (event)
        event(this, name, value);
    return variantText(value);
}

} // namespace resolver
