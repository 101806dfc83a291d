// Opens a port the way the console does and holds it until its standard
// input closes, so tests can see a port kept busy by another program.
#include <cstdlib>
#include <iostream>
#include <string>

#include <QCoreApplication>

#include "qt_serial_component.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    ostrel::QtSerialComponent serial;
    serial.SetCommPort(static_cast<std::int16_t>(std::atoi(argv[1])));
    const ostrel::SerialStatus status = serial.SetPortOpen(true);
    std::cout << (status.Ok() ? std::string("open") : "failed " + std::to_string(status.Number)) << std::endl;
    for (std::string line; std::getline(std::cin, line);) { }
    return status.Ok() ? 0 : 1;
}
