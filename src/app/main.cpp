#include "pagekit/application.h"
#include "app/startup.h"

int main(int argc, char** argv)
{
    dv::preferX11Platform();
    dv::Application app(argc, argv);
    return dv::runProgram(app);
}
