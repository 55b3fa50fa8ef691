// Entry point of the main application.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvane");
    QApplication::setApplicationVersion(ORVANE_VERSION);
    QMainWindow window;
    window.setWindowTitle("Orvane");
    window.resize(800, 560);
    window.show();
    return app.exec();
}
