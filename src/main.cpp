#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VYN"));
    auto* label = new QLabel(QStringLiteral("VYN"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
