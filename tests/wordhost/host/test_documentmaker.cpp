// The document maker in a real office: which templates the engine fills and which the office, the
// ties and protection wish read from the template file equal to what the office reads, the owner's
// answer handed to the engine as the filling macros get it, linked files converted once, and the
// office's fill wherever the engine gives up. The engine itself is a test double here.

#include "enginedouble.h"
#include "hosttest.h"
#include "wordhost/documentmaker.h"
#include "wordhost/macrocalls.h"
#include "wordhost/templatefacts.h"
#include "wordhost/templateties.h"

#include <QEventLoop>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <vector>

using namespace hosttest;
using macrotest::FlatDoc;

namespace {

// The procedure body is empty: that the template declares AfterTables at all is what makes the
// maker refuse the engine, with a refusal naming the hook.
const QString kHook = QStringLiteral("Public Sub AfterTables\nEnd Sub\n");

// Builds the owner's side for fillByEngine and fill. The answers are copied into the callable, so
// it can be run again for a second fill; asked is kept as a plain pointer and has to outlive the
// callable.
wordhost::Resolve answering(const QList<Answer>& answers, dv::StringList* asked = nullptr)
{
    return [answers, asked](const dv::StringList& ties) {
        // assign replaces the list, so after several fills asked holds the ties of the last one.
        if (asked)
            asked->assign(ties);
        dv::StringList out;
        // The kind travels beside the text and decides whether the line becomes a bookmark, a
        // table or links. An Answer without one is a FillValue.
        for (const Answer& a : answers)
            out.append(a.line, a.kind);
        return out;
    };
}

dv::StringList lines(const QStringList& texts)
{
    dv::StringList list;
    for (const QString& t : texts)
        list.append(t);
    return list;
}

} // namespace

// The templates are made once in initTestCase and shared by the tests, which leave them unchanged.
// Of the shared files only m_two is rewritten, by linkedFilesConvertedOnce; the other test that
// links it looks at its path and not its contents. A test that needs a file with no earlier
// conversion makes its own, as with three.odt and four.odt.
class TestDocumentMaker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void decides_data();
    void decides();
    void realEngineDecides();
    void tiesAsTheOfficeReadsThem_data();
    void tiesAsTheOfficeReadsThem();
    void literalFunctions_data();
    void literalFunctions();
    void answersAsTheMacrosGetThem();
    void refillTakesTheTemplatesTies();
    void linkedFilesConvertedOnce();
    void officeConvertsForOtherThreads();
    void fillsOnManyThreads();
    void officeThatCannotStartFailsTheFill();
    void fallsBackToTheOffice_data();
    void fallsBackToTheOffice();

private:
    QString templ(const QString& name) const { return f.path(name); }

    // Holds the temporary folder and the one running office; every path and document in these
    // tests comes from it.
    HostFixture f;
    QStringList m_ties;
    // Two linked files that really exist, since a path without a file is dropped from the answers.
    QString m_one;
    QString m_two;
};

void TestDocumentMaker::initTestCase()
{
    f.start();
    // Files is tied but has no bookmark in the body below, so the ties a template reports cannot
    // be taken from its bookmarks.
    m_ties = {QStringLiteral("Surname=11"), QStringLiteral("Items=12"), QStringLiteral("Files=13")};
    // The words around the bookmark matter: fallsBackToTheOffice looks for "Dear " directly before
    // the filled surname.
    const FlatDoc body =
        FlatDoc().bookmark("Surname", "[surname]", "Dear ", ",").bookmark("Items", "[items]");
    // One body and one set of ties in three formats, so that where the tests treat these files
    // differently, the format is the reason.
    f.makeTemplate(QStringLiteral("plain.ott"), body, m_ties);
    f.makeTemplate(QStringLiteral("plain.dotx"), body, m_ties);
    f.makeTemplate(QStringLiteral("plain.dot"), body, m_ties);
    f.makeTemplate(QStringLiteral("hooked.ott"), body, m_ties, kHook);
    f.makeTemplate(QStringLiteral("locked.ott"), body, m_ties, {}, true);
    f.makeTemplate(QStringLiteral("locked.dotx"), body, m_ties, {}, true);
    // Joined as "Bookmark_number_0=100;" and so on, the forty ties take 910 characters.
    // documentFunctionCode cuts a value every 255 characters, so this list needs four literals,
    // and a reader that stopped at the first would lose most of the ties.
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("Bookmark_number_%1=%2").arg(i).arg(100 + i));
    f.makeTemplate(QStringLiteral("many.ott"), body, many);
    f.makeTemplate(QStringLiteral("many.dotx"), body, many);
    f.makeTemplate(QStringLiteral("untied.ott"), FlatDoc().paragraph("Nothing tied"), {});
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(f.path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Starts with the signature of a ZIP entry but has nothing readable after it, so it is refused
    // as a damaged package. text.ott below lacks even the signature.
    write(QStringLiteral("damaged.ott"), QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
    write(QStringLiteral("text.ott"), "no package at all");
    m_one = f.path(QStringLiteral("one.odt"));
    m_two = f.path(QStringLiteral("two.odt"));
    for (const QString& p : {m_one, m_two}) {
        const auto doc = f.office->newDocument();
        doc->appendParagraph(QFileInfo(p).baseName());
        doc->storeToFile(p, office::Format::Odt);
    }
}

void TestDocumentMaker::cleanupTestCase()
{
    // Ends the office while the temporary folder, which holds its data directory, still exists;
    // the folder goes with the fixture later.
    f.stop();
}

void TestDocumentMaker::decides_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("engine");
    QTest::addColumn<QString>("why");
    QTest::newRow("ott") << "plain.ott" << true << "";
    QTest::newRow("dotx") << "plain.dotx" << true << "";
    // Differs from plain.ott in the hook alone, so the hook alone explains the refusal.
    QTest::newRow("ott with a hook") << "hooked.ott" << false << "hooks AfterTables";
    QTest::newRow("dot") << "plain.dot" << false << "only .ott and .dotx";
    QTest::newRow("damaged") << "damaged.ott" << false << "is damaged";
    QTest::newRow("no package") << "text.ott" << false << "text.ott";
}

// The double accepts whatever it is given, so a refusal seen here comes from the maker's own
// checks of the suffix, the package and the hooks.
void TestDocumentMaker::decides()
{
    QFETCH(QString, name);
    QFETCH(bool, engine);
    QFETCH(QString, why);
    const auto recorder = std::make_shared<enginetest::Recorder>();
    // The loader is a static setting of DocumentMaker, so the double has to be in place before the
    // maker is asked anything, and the guard has to live to the end of the test.
    const auto guard = enginetest::useDouble(recorder);
    wordhost::DocumentMaker maker(templ(name));
    QCOMPARE(maker.engineCanFill(), engine);
    QVERIFY2(maker.engineRefusal().contains(why), qPrintable(maker.engineRefusal()));
    // A refused template never reaches the loader. An accepted one is loaded once, although the
    // maker has been asked several questions by now.
    QCOMPARE(recorder->loaded.size(), engine ? 1 : 0);
}

// Without the double: what the built-in engine takes decides.
void TestDocumentMaker::realEngineDecides()
{
    // The engine is asked directly first and the maker has to agree, so the test holds whether or
    // not the engine can load the template. Loading is all that is compared: an engine may load a
    // template and still throw Unsupported from fill.
    const QByteArray bytes = officetest::readFile(templ(QStringLiteral("plain.ott")));
    bool loads = true;
    try {
        fill::Template::load(bytes, templ(QStringLiteral("plain.ott")));
    } catch (const fill::Unsupported&) {
        loads = false;
    }
    wordhost::DocumentMaker maker(templ(QStringLiteral("plain.ott")));
    QCOMPARE(maker.engineCanFill(), loads);
    // The prefix tells the engine's refusal from one the maker decided on its own.
    if (!loads)
        QVERIFY2(maker.engineRefusal().startsWith(QStringLiteral("the engine cannot read it")),
                 qPrintable(maker.engineRefusal()));
}

void TestDocumentMaker::tiesAsTheOfficeReadsThem_data()
{
    QTest::addColumn<QString>("name");
    // Only templates the engine may fill stand here, because the test requires engineCanFill;
    // hooked.ott and plain.dot would stop at that line.
    for (const char* name :
         {"plain.ott", "plain.dotx", "locked.ott", "locked.dotx", "many.ott", "many.dotx", "untied.ott"})
        QTest::newRow(name) << name;
}

// Reads one template in three ways: through the maker, through the office, whose answer is the
// reference, and through readTemplateFacts on the bare bytes.
void TestDocumentMaker::tiesAsTheOfficeReadsThem()
{
    QFETCH(QString, name);
    const auto recorder = std::make_shared<enginetest::Recorder>();
    const auto guard = enginetest::useDouble(recorder);
    wordhost::DocumentMaker maker(templ(name));
    QVERIFY(maker.engineCanFill());

    wordhost::MacroCalls calls;
    wordhost::TemplateTiesReader reader;
    const wordhost::TemplateFunctions office = reader.read(*f.office, calls, templ(name));
    dv::StringList officeTies;
    // The office gives the ties joined by semicolons, and tiesText turns them into lines. Without
    // a list officeTies stays empty, and the maker's ties must be empty too.
    if (office.bookMarksList)
        officeTies.setText(wordhost::filling::tiesText(*office.bookMarksList));
    QCOMPARE(maker.ties().text(), officeTies.text());
    QCOMPARE(maker.docReadOnly(),
             office.docReadOnly && wordhost::filling::answerAsBoolean(*office.docReadOnly));
    // Checks against the file name as well, so that the maker and the office cannot agree on a
    // wrong answer.
    QCOMPARE(maker.docReadOnly(), name.startsWith(QLatin1String("locked")));
    const wordhost::TemplateFacts facts =
        wordhost::readTemplateFacts(officetest::readFile(templ(name)), templ(name));
    // Compares the optionals themselves, which tells a missing list from an empty one; the
    // comparison of texts above cannot.
    QCOMPARE(facts.functions.bookMarksList, office.bookMarksList);
    if (name.endsWith(QLatin1String(".ott")))
        QCOMPARE(facts.functions.standardModules, office.standardModules);
}

void TestDocumentMaker::literalFunctions_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("read");
    // 303 characters: the generated code holds a piece of 255 and one of 48, with the quote
    // doubled in the first. Reading it back needs both the joining and the undoubling.
    const QString quoted = QStringLiteral("a\"b") + QString(300, u'x');
    QTest::newRow("generated") << wordhost::filling::documentFunctionCode(QStringLiteral("F"), quoted)
                               << quoted << true;
    QTest::newRow("empty") << wordhost::filling::documentFunctionCode(QStringLiteral("F"), QString()) << ""
                           << true;
    QTest::newRow("joined by &") << "Function F()\n  F = \"a\" & \"b\"\nEnd Function"
                                 << "ab" << true;
    // The value could be had only by evaluating Chr, so the reader gives no value instead of a
    // guess.
    QTest::newRow("computed") << "Function F()\n  F = Chr(65)\nEnd Function"
                              << "" << false;
    // The assignment is a plain literal, but a second statement follows it, and that is enough to
    // give no value.
    QTest::newRow("two statements") << "Function F()\n  F = \"a\"\n  MsgBox \"x\"\nEnd Function"
                                    << "" << false;
    QTest::newRow("unclosed") << "Function F()\n  F = \"a\nEnd Function"
                              << "" << false;
}

void TestDocumentMaker::literalFunctions()
{
    QFETCH(QString, procedure);
    QFETCH(QString, value);
    QFETCH(bool, read);
    const std::optional<QString> got = wordhost::literalFunctionValue(procedure, QStringLiteral("F"));
    QCOMPARE(got.has_value(), read);
    if (read)
        QCOMPARE(*got, value);
}

// Sends lines of each kind through fillByEngine and compares what the engine receives. A FillValue
// line serves bookmarks and form fields alike, and kind 7 fits nothing and disappears.
void TestDocumentMaker::answersAsTheMacrosGetThem()
{
    const auto recorder = std::make_shared<enginetest::Recorder>();
    const auto guard = enginetest::useDouble(recorder);
    wordhost::DocumentMaker maker(templ(QStringLiteral("locked.ott")));
    QVERIFY(maker.engineCanFill());
    dv::StringList asked;
    // Taken before the fill, as the lower bound for the creation date checked at the end.
    const QDateTime before = QDateTime::currentDateTime();
    const wordhost::FilledDocument made = maker.fillByEngine(
        answering({{QStringLiteral("Surname=Smith")},
                   {QStringLiteral("Items=a%TAB%b%CR%c%TAB%d"), wordhost::FillTable},
                   {QStringLiteral("Files=%1;%2;%3").arg(m_one, f.path(QStringLiteral("missing.odt")), m_two),
                    wordhost::FillLinks},
                   {QStringLiteral("Index2=x%CR%y")},
                   {QStringLiteral("Empty=")},
                   {QStringLiteral("Unknown=9"), 7}},
                  &asked));
    QVERIFY(made.byEngine);
    QVERIFY(made.changed);
    QCOMPARE(made.format, office::Format::Odt);
    QCOMPARE(asked.text(), maker.ties().text());
    QCOMPARE(recorder->calls.size(), 1);
    const enginetest::Recorder::Call& call = recorder->calls.first();
    // In bookmarks and tables %CR% becomes a line break, which dump shows as \n, while form fields
    // drop it: x%CR%y gives "xy". Index2 becomes the field at position 2 without a name, and Empty
    // gives a bookmark but no field. The missing file is left out and the others keep the order of
    // the line, unlike in filling::linkArray, which starts from the last.
    QCOMPARE(enginetest::dump(call.answers), QStringLiteral("bookmark Surname=Smith\n"
                                                            "bookmark Index2=x\\ny\n"
                                                            "bookmark Empty=\n"
                                                            "table Items=a\\tb\\nc\\td\n"
                                                            "links Files=%1;%2\n"
                                                            "field Surname#0=Smith\n"
                                                            "field #2=xy")
                                                 .arg(m_one, m_two));
    QCOMPARE(call.info.templateUrl, QUrl::fromLocalFile(templ(QStringLiteral("locked.ott"))).toString());
    // The second of slack lets a creation date cut to whole seconds pass.
    QVERIFY(call.info.created >= before.addSecs(-1) && call.info.created <= QDateTime::currentDateTime());
    QVERIFY(call.info.protectForm);
}

void TestDocumentMaker::refillTakesTheTemplatesTies()
{
    const auto recorder = std::make_shared<enginetest::Recorder>();
    const auto guard = enginetest::useDouble(recorder);
    // A document made from the template by the office carries the template's ties.
    const std::unique_ptr<wordhost::WordHost> host = f.host();
    // The document carries the forty ties of many.ott and the template below has three, so the
    // number of ties shows whose were taken.
    host->NewFromTemplate(templ(QStringLiteral("many.ott")));
    const QByteArray document = host->SaveToBytes();
    host->DestroyDocument();

    wordhost::DocumentMaker fromTemplate(templ(QStringLiteral("plain.ott")), document,
                                         QStringLiteral("x.odt"));
    QVERIFY(fromTemplate.engineCanFill());
    QCOMPARE(fromTemplate.ties().text(), lines(m_ties).text());
    dv::StringList asked;
    fromTemplate.fillByEngine(answering({}, &asked));
    QCOMPARE(asked.text(), lines(m_ties).text());
    // A refill keeps the document's creation date.
    QVERIFY(!recorder->calls.last().info.created.isValid());

    // No template exists at this path, so the maker takes the ties the document itself carries,
    // and the engine is given no template URL.
    wordhost::DocumentMaker own(f.path(QStringLiteral("gone.ott")), document, QStringLiteral("x.odt"));
    QVERIFY(own.engineCanFill());
    QVERIFY(own.ties().count() == 40);
    QVERIFY(own.fillByEngine(answering({})).byEngine);
    QCOMPARE(recorder->calls.last().info.templateUrl, QString());

    // The hook of the named template counts, even though the document was made from a template
    // without one.
    wordhost::DocumentMaker hooked(templ(QStringLiteral("hooked.ott")), document, QStringLiteral("x.odt"));
    QVERIFY(!hooked.engineCanFill());
}

void TestDocumentMaker::linkedFilesConvertedOnce()
{
    const auto recorder = std::make_shared<enginetest::Recorder>();
    // Makes the double ask for a conversion of each linked file; otherwise the converter would not
    // be called.
    recorder->convertLinks = fill::Family::Ooxml;
    const auto guard = enginetest::useDouble(recorder);
    QStringList converted;
    wordhost::DocumentMaker maker(templ(QStringLiteral("plain.dotx")));
    maker.setConverter([&converted](const QString& path, fill::Family) {
        converted.append(QFileInfo(path).fileName());
        return std::optional<QByteArray>("converted");
    });
    QVERIFY(maker.engineCanFill());
    const wordhost::Resolve resolve =
        answering({{QStringLiteral("Files=%1;%2").arg(m_one, m_two), wordhost::FillLinks}});
    maker.fillByEngine(resolve);
    // The double asks for both files again here, four requests in all, but the converter has run
    // twice: the maker answers the repeat from what it kept.
    maker.fillByEngine(resolve);
    QCOMPARE(converted, QStringList({"one.odt", "two.odt"}));
    // A file changed since is converted again.
    {
        // Same path, new contents: a kept conversion must not be found by the path alone.
        const auto doc = f.office->newDocument();
        doc->appendParagraph(QStringLiteral("changed"));
        doc->storeToFile(m_two, office::Format::Odt);
    }
    maker.fillByEngine(resolve);
    QCOMPARE(converted, QStringList({"one.odt", "two.odt", "two.odt"}));

    // Without a converter the engine leaves such a document to the office.
    wordhost::DocumentMaker bare(templ(QStringLiteral("plain.dotx")));
    QVERIFY(bare.engineCanFill());
    QVERIFY_THROWS_EXCEPTION(fill::Unsupported, bare.fillByEngine(resolve));
}

// The office takes calls from its own thread only: a fill on another thread has its linked file
// converted there while that thread runs its event loop.
void TestDocumentMaker::officeConvertsForOtherThreads()
{
    const auto recorder = std::make_shared<enginetest::Recorder>();
    recorder->convertLinks = fill::Family::Ooxml;
    const auto guard = enginetest::useDouble(recorder);
    // A file of this test's own, so no earlier conversion can answer in place of the office.
    const QString three = f.path(QStringLiteral("three.odt"));
    {
        const auto doc = f.office->newDocument();
        doc->appendParagraph(QStringLiteral("three"));
        doc->storeToFile(three, office::Format::Odt);
    }
    wordhost::DocumentMaker maker(templ(QStringLiteral("plain.dotx")));
    maker.setConverter(
        wordhost::DocumentMaker::officeConverter([this]() -> office::Office& { return *f.office; }));
    QVERIFY(maker.engineCanFill());
    QEventLoop loop;
    QString failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // An exception leaving the thread's function would end the program, so the error is
        // carried out as text and read after the thread has ended.
        try {
            maker.fillByEngine(answering({{QStringLiteral("Files=") + three, wordhost::FillLinks}}));
        } catch (const dv::Error& e) {
            failure = e.message();
        }
    }));
    // Connected before the start, or a quick worker could finish unheard and the loop would run
    // on. The signal crosses threads and is queued, so it ends the loop even if sent before exec.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Running the loop lets this thread do the conversion. Blocking in wait at this point would
    // leave the worker waiting for the office and this thread waiting for the worker.
    loop.exec();
    // finished is sent shortly before the thread is really over, and a QThread must not be
    // destroyed while it runs.
    worker->wait();
    QCOMPARE(failure, QString());
    QCOMPARE(recorder->converted.size(), 1);
    QVERIFY(recorder->converted.first());
    // Loading the bytes again lets the office itself name the format: the Ooxml family has to come
    // out as Docx.
    const std::unique_ptr<office::Document> converted = f.office->loadBytes(*recorder->converted.first());
    QCOMPARE(office::formatFromFilter(converted->filterName()), office::Format::Docx);
}

void TestDocumentMaker::fillsOnManyThreads()
{
    const auto recorder = std::make_shared<enginetest::Recorder>();
    // Runs on the worker threads outside the recorder's lock, so it works from its argument alone.
    recorder->result = [](const fill::Answers& answers) { return answers.bookmarks.value(0).text.toUtf8(); };
    const auto guard = enginetest::useDouble(recorder);
    wordhost::DocumentMaker maker(templ(QStringLiteral("plain.ott")));
    QVERIFY(maker.engineCanFill());
    constexpr int threads = 8;
    constexpr int each = 25;
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads, which are waited for below.
        workers.emplace_back(QThread::create([&, t] {
            for (int i = 0; i < each; ++i) {
                // Each value occurs once, such as "client 3.7", so bytes built from another
                // thread's answers show up as wrong.
                const QString value = QStringLiteral("client %1.%2").arg(t).arg(i);
                const wordhost::FilledDocument made =
                    maker.fillByEngine(answering({{QStringLiteral("Surname=") + value}}));
                if (made.bytes != value.toUtf8())
                    ++wrong;
            }
        }));
        workers.back()->start();
    }
    // Blocking is fine here, unlike in officeConvertsForOtherThreads: without linked files no
    // worker needs the office.
    for (const auto& w : workers)
        w->wait();
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(recorder->callCount(), threads * each);
}

// A linked file left out is the file's fault; an office that cannot start is not, and the fill fails.
void TestDocumentMaker::officeThatCannotStartFailsTheFill()
{
    const auto recorder = std::make_shared<enginetest::Recorder>();
    recorder->convertLinks = fill::Family::Ooxml;
    const auto guard = enginetest::useDouble(recorder);
    wordhost::DocumentMaker maker(templ(QStringLiteral("plain.dotx")));
    // The exception comes when the converter first needs the office, so engineCanFill still says
    // yes and the fill itself fails.
    maker.setConverter(wordhost::DocumentMaker::officeConverter(
        []() -> office::Office& { throw dv::Error(QStringLiteral("The office could not be started.")); }));
    QVERIFY(maker.engineCanFill());
    const QString four = f.path(QStringLiteral("four.odt"));
    QVERIFY(QFile::copy(m_one, four));
    QVERIFY_THROWS_EXCEPTION(
        dv::Error, maker.fillByEngine(answering({{QStringLiteral("Files=") + four, wordhost::FillLinks}})));
    // The error left convert before the double could note a result. A file merely left out would
    // have been recorded as an empty optional.
    QVERIFY(recorder->converted.isEmpty());
}

void TestDocumentMaker::fallsBackToTheOffice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("useDouble");
    QTest::addColumn<bool>("unsupported");
    QTest::addColumn<bool>("byEngine");
    QTest::newRow("engine") << "plain.ott" << true << false << true;
    QTest::newRow("Unsupported from the engine") << "plain.ott" << true << true << false;
    QTest::newRow("hook") << "hooked.ott" << true << false << false;
    QTest::newRow("dot") << "plain.dot" << true << false << false;
    QTest::newRow("the built-in engine") << "plain.dotx" << false << false << false;
}

void TestDocumentMaker::fallsBackToTheOffice()
{
    QFETCH(QString, name);
    QFETCH(bool, useDouble);
    QFETCH(bool, unsupported);
    QFETCH(bool, byEngine);
    const QByteArray plain = officetest::readFile(templ(QStringLiteral("plain.dotx")));
    // The row expects the office to fill; once the built-in engine fills plain documents, the
    // expectation turns round.
    if (!useDouble && enginetest::realEngineFills(plain, templ(QStringLiteral("plain.dotx"))))
        byEngine = true;
    const auto recorder = std::make_shared<enginetest::Recorder>();
    recorder->unsupported = unsupported;
    recorder->result = [](const fill::Answers&) { return QByteArray("by the double"); };
    auto guard = enginetest::useDouble(recorder);
    // Takes the double out again so that the built-in engine is used; the guard clearing the
    // loader once more at the end changes nothing.
    if (!useDouble)
        wordhost::DocumentMaker::setEngineLoaderForTests({});
    const std::unique_ptr<wordhost::WordHost> host = f.host();
    bool hostAsked = false;
    wordhost::DocumentMaker maker(templ(name));
    // The host is handed over as a callable, and hostAsked shows whether the maker needed it: it
    // must not be fetched when the engine fills.
    const wordhost::FilledDocument made = maker.fill(
        [&]() -> wordhost::WordHost& {
            hostAsked = true;
            return *host;
        },
        answering({{QStringLiteral("Surname=Smith")}}));
    QCOMPARE(made.byEngine, byEngine);
    QCOMPARE(hostAsked, !byEngine);
    // The double's bytes are no document, so the test ends before the body is read. A fill by the
    // built-in engine goes on to the same text check as the office's.
    if (byEngine && useDouble) {
        QCOMPARE(made.bytes, QByteArray("by the double"));
        return;
    }
    // The maker has to leave the borrowed host without a document.
    QCOMPARE(host->State(), wordhost::stEmpty);
    const QString text = markersInOrder(f.body(made.bytes).text);
    QVERIFY2(text.contains(QStringLiteral("Dear {Surname_Start}Smith{Surname_End}")), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestDocumentMaker)
#include "test_documentmaker.moc"
