/*
 * Makes two process settings before the application object exists, then runs the program.
 */
#include "app/startup.h"
#include "common/localtime.h"
#include "pagekit/application.h"

int main(int argc, char** argv)
{
    dv::keepLocalTimeZone();
    dv::preferX11Platform();
    dv::Application app(argc, argv);
    return dv::runProgram(app);
}
