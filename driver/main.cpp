#include "driver/CTablet.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quill::driver::CTablet::OpenHidDevice();
    int status = app.exec();
    quill::driver::CTablet::Close();
    return status;
}
