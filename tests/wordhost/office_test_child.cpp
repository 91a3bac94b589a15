// A small program of ours that opens an office, says which process it is, and then ends in the way
// its first arguments ask; the lifetime test kills it and checks that its office goes too.
//   office_test_child <data folder> wait|return|_exit

#include "wordhost/office/office.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <data folder> wait|return|_exit\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[2];
    office::OfficeOptions options;
    options.dataDir = QString::fromLocal8Bit(argv[1]);
    office::Office office(options);
    try {
        office.ensureRunning();
        // A document open in the office, as in real use.
        const auto doc = office.newDocument();
        doc->appendParagraph(QStringLiteral("open"));
        std::printf("office %lld\n", office.processId());
        std::fflush(stdout);
        if (mode == "return")
            return 0;
        if (mode == "_exit")
            ::_exit(0);
        for (;;)
            QThread::sleep(60);
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
