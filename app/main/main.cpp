// Entry point of the main application.
#include "app/FormMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("ORVANE");
    TFormMain formMain(QApplication::arguments().mid(1));
    if (!formMain.ServerStarted())
        return 1;
    formMain.show();
    return app.exec();
}
