#include "cli/cli.h"
#include "common/dateformats.h"
#include "common/localtime.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    dv::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    // Dates in answers and documents as the program writes them everywhere.
    dv::dateformats::resetFromLocale();
    QFile in, out, err;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    return cli::run(app.arguments().mid(1), in, out, err);
}
