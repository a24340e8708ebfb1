// The anchor of the start-up benchmark: a bare Qt Widgets window of the program's size, started and
// painted once. With "--text" it also shows one line of text, which brings up the font system (its
// configuration read, the fonts listed, one font loaded) as any window that shows words must.

#include "startup_probe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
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
    if (QCoreApplication::arguments().contains(QStringLiteral("--text"))) {
        // Laid out when the window shows, before its first paint, as a launcher lays out its words.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Applications")), 0, Qt::AlignCenter);
    }
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
