#pragma once

#include "common/stringlist.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

namespace archive {
class Connection;
class Query;
} // namespace archive

namespace resolver {

// The kind of an answer, kept in the object slot of its OutList line.
enum AnswerKind : int
{
    KindValue = 0, // a field, or a query that returned one row
    KindTable = 1, // a query that returned more than one row in all
    KindLinks = 2, // a link list
};

class TDB2List;

// Asked for the value of a macro name (without its percent signs). ParamValue holds a text of one
// apostrophe when the handler is called; whatever it holds afterwards replaces the macro.
using TGetParamEvent = std::function<void(TDB2List* Sender, const QString& ParamName, QVariant& ParamValue)>;

// The value resolver: turns requests name=function key into answers name=value for the client
// the owner's parameter events describe. It keeps a connection of its own to the archive.
class TDB2List : public QObject
{
    Q_OBJECT
public:
    explicit TDB2List(QObject* parent = nullptr);
    ~TDB2List() override;

    dv::StringList& InList() { return m_inList; }
    const dv::StringList& InList() const { return m_inList; }
    void SetInList(const dv::StringList& list) { m_inList.assign(list); }
    dv::StringList& OutList() { return m_outList; }
    const dv::StringList& OutList() const { return m_outList; }
    void SetOutList(const dv::StringList& list) { m_outList.assign(list); }

    bool Active() const { return m_active; }
    // True opens the connection when needed and runs a resolution, every time it is set;
    // false closes the connection. Without a connection string Active stays false.
    // A failure to open the connection is raised to the caller.
    void SetActive(bool value);

    const QString& ConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString& text);

    const TGetParamEvent& OnGetParamBefore() const { return m_onGetParamBefore; }
    void SetOnGetParamBefore(TGetParamEvent handler) { m_onGetParamBefore = std::move(handler); }
    const TGetParamEvent& OnGetParamAfter() const { return m_onGetParamAfter; }
    void SetOnGetParamAfter(TGetParamEvent handler) { m_onGetParamAfter = std::move(handler); }

    // Consumes InList and fills OutList. Errors of one request are swallowed; the next goes on.
    // Without an open connection it only clears OutList.
    void Resolve();

    // The answer for a template's ties (name=key lines with their kinds), as a document gets it:
    // InList becomes the ties, the resolver is activated, OutList is given back.
    dv::StringList resolveTies(const dv::StringList& ties);

    // For a run over many clients while the archive's design stays as it is (a batch): what each
    // function is (its field and table, its query or link text) is read once, its value for
    // every client. Off by default: the designer may change a function between two calls.
    void setRemembersFunctions(bool on)
    {
        m_remembersFunctions = on;
        m_functions.clear();
    }

    // The resolver's own connection while it is open; null otherwise.
    archive::Connection* connection() const { return m_connection.get(); }

    struct Answer
    {
        QString value;
        int kind = KindValue;
    };
    // Runs a query text that is not stored (yet) for the client the parameter events describe, and
    // gives the answer a document would get from it. A failing statement is raised, not swallowed.
    // It runs in a savepoint that is always rolled back, and a statement that would write is
    // refused. Opens the connection when needed.
    Answer testQuery(const QString& text);

private:
    // A function as the archive describes it.
    struct Function
    {
        QString fieldName; // empty: no such function
        qint64 table = 0;
        bool hasText = false; // a query's or link list's text was found
        QString text;
        QString tableName; // of a field
    };
    Function lookUp(archive::Query& query, const QString& key);
    void resolveRequest(archive::Query& query, const QString& name, const QString& key);
    int resolveQueryText(archive::Query& query, const QString& name, const QString& text);
    QString askParam(const TGetParamEvent& event, const QString& name);

    dv::StringList m_inList;
    dv::StringList m_outList;
    bool m_active = false;
    QString m_connectionString;
    std::unique_ptr<archive::Connection> m_connection;
    TGetParamEvent m_onGetParamBefore;
    TGetParamEvent m_onGetParamAfter;
    bool m_remembersFunctions = false;
    QHash<QString, Function> m_functions;
};

// A link list's text as its answer: the entries separated by ";".
QString linksAnswer(const QString& text);

// The key of a request: an optional sign and decimal digits, blanks around them ignored.
// Returns the key written in decimal, or an empty text for any other form.
QString requestKey(const QString& text);

} // namespace resolver
