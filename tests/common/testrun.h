#pragma once

// Runs a test object as QTest::qExec does, with two more options that the test run uses to give the
// functions needing the real-world documents (named real...) their own ctest entries:
//   --only-real      runs only those functions
//   --without-real   runs all others
// A missing fixture then shows as a skipped entry, and a failure beside it still fails the run.

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QTest>
#include <vector>

namespace dvtest {

inline bool needsRealFixtures(const QByteArray& function)
{
    return function.startsWith("real") && function.size() > 4 && std::isupper(uchar(function.at(4)));
}

inline int exec(QObject* test, int argc, char** argv)
{
    enum { All, OnlyReal, WithoutReal } mode = All;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--only-real")
            mode = OnlyReal;
        else if (a == "--without-real")
            mode = WithoutReal;
        else
            args.push_back(argv[i]);
    }
    std::vector<QByteArray> names;
    if (mode != All) {
        const QMetaObject* meta = test->metaObject();
        for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
            const QMetaMethod method = meta->method(m);
            if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
                method.parameterCount() != 0)
                continue;
            const QByteArray name = method.name();
            if (name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase" ||
                name == "init" || name == "cleanup")
                continue;
            if (needsRealFixtures(name) == (mode == OnlyReal))
                names.push_back(name);
        }
        if (names.empty()) {
            qWarning("No test function is left to run with this option.");
            return 1;
        }
    }
    for (QByteArray& n : names)
        args.push_back(n.data());
    return QTest::qExec(test, int(args.size()), args.data());
}

} // namespace dvtest

#define DV_TEST_GUILESS_MAIN(TestClass)                                                                      \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return dvtest::exec(&test, argc, argv);                                                              \
    }
