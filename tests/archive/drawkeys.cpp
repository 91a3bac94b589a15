// dv_drawkeys ARCHIVE N: draws N keys from counter ID and prints each on a line.
#include "archive/archive.h"
#include "archive/keys.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        auto db = archive::open(QString::fromLocal8Bit(argv[1]));
        const int n = QByteArray(argv[2]).toInt();
        for (int i = 0; i < n; ++i)
            std::printf("%lld\n", static_cast<long long>(archive::NextKey(*db, QStringLiteral("ID"))));
    } catch (const dv::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
