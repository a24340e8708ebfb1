// The anchor of the start-up benchmark: a bare Qt Widgets window of the program's size, started and
// painted once.

#include "startup_probe.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vyn::bench::installFirstPaintProbe([](QObject* watched) { return watched->isWidgetType(); });
    Window window;
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
