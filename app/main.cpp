#include "outside/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    outside::SetupApplication();
    return 0;
}
