#include "widgets/iframe/lazy_web_view.h"

#include "helper/log.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPainter>
#include <QPluginLoader>
#include <QPointer>
#include <QThread>
#include <QVariantAnimation>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <unistd.h>

#include <vector>

// Qt's own setter of the context that every graphics context of the application shares with; the web
// engine shares its pictures with the window through it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace vyn {

namespace {

const QString kEngineCaller = QStringLiteral("web engine");

struct EngineState {
    enum class Phase { idle, loading, ready, failed };
    Phase phase = Phase::idle;
    IWebEngine* engine = nullptr;
    std::vector<std::pair<QPointer<QObject>, std::function<void(IWebEngine*)>>> waiting;
};

EngineState& engineState() {
    static EngineState state;
    return state;
}

QOpenGLContext*& engineShareContext() {
    static QOpenGLContext* context = nullptr;
    return context;
}

void releaseEngineShareContext() {
    QOpenGLContext*& context = engineShareContext();
    if (QOpenGLContext::globalShareContext() == context)
        qt_gl_set_global_share_context(nullptr);
    delete context;
    context = nullptr;
}

/// A new context for the engine to share its pictures through, handed to the `ui` thread. Kept also when
/// no graphics driver makes it (the engine then draws in software, but it reads the context's format).
QOpenGLContext* makeShareContext(QThread* ui) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    context->moveToThread(ui);
    return context.release();
}

void finishEngineLoad(IWebEngine* engine, const QString& error) {
    EngineState& state = engineState();
    state.engine = engine;
    state.phase = engine ? EngineState::Phase::ready : EngineState::Phase::failed;
    if (!engine)
        Log::error(QStringLiteral("The web engine could not be loaded: ") + error, kEngineCaller);
    const auto waiting = std::exchange(state.waiting, {});
    for (const auto& [context, ready] : waiting)
        if (context)
            ready(engine);
}

/// Loads the engine library `file`. First the context the engine shares its pictures through, which
/// it sets up itself when it is linked into a program before the application object exists: made only
/// now, as it maps the graphics driver. Then the library. Both run on workers (the context where the
/// driver allows it), so the window goes on painting; the plugin object is made on this thread.
QCoro::Task<> loadEngine(QString file) {
    if (!QOpenGLContext::globalShareContext()) {
        QOpenGLContext* made = nullptr;
        if (QOpenGLContext::supportsThreadedOpenGL()) {
            QFuture<QOpenGLContext*> making =
                QtConcurrent::run([ui = QThread::currentThread()] { return makeShareContext(ui); });
            made = co_await making;
        } else {
            made = makeShareContext(QThread::currentThread());
        }
        if (made && !QOpenGLContext::globalShareContext()) {
            engineShareContext() = made;
            qt_gl_set_global_share_context(made);
            qAddPostRoutine(releaseEngineShareContext);
        } else {
            delete made;
        }
    }
    QFuture<QString> loading = QtConcurrent::run([file] {
        QLibrary library(file);
        return library.load() ? QString() : library.errorString();
    });
    const QString error = co_await loading;
    if (!error.isEmpty()) {
        finishEngineLoad(nullptr, error);
        co_return;
    }
    QPluginLoader loader(file);
    auto* engine = qobject_cast<IWebEngine*>(loader.instance());
    finishEngineLoad(engine, engine ? QString() : loader.errorString());
}

void startEngineLoad() {
    engineState().phase = EngineState::Phase::loading;
    const QStringList files = WebEngineLibrary::candidates();
    const auto found = std::find_if(files.begin(), files.end(),
                                    [](const QString& file) { return QFileInfo(file).isFile(); });
    if (found == files.end()) {
        finishEngineLoad(nullptr, QStringLiteral("no library at ") + files.join(QStringLiteral(", ")));
        return;
    }
    loadEngine(*found);
}

/// Calls `ready` with the engine (null when it cannot be loaded) once it is loaded, from the event loop,
/// unless `context` is gone by then.
void whenEngineLoaded(QObject* context, std::function<void(IWebEngine*)> ready) {
    EngineState& state = engineState();
    // Later, so that the window paints the frame's place before the engine starts its work.
    auto queued = [context = QPointer<QObject>(context), ready = std::move(ready)](IWebEngine* engine) {
        QMetaObject::invokeMethod(
            context.data(),
            [context, ready, engine] {
                if (context)
                    ready(engine);
            },
            Qt::QueuedConnection);
    };
    switch (state.phase) {
    case EngineState::Phase::ready:
    case EngineState::Phase::failed:
        queued(state.engine);
        return;
    case EngineState::Phase::idle:
        state.waiting.emplace_back(context, std::move(queued));
        startEngineLoad();
        return;
    case EngineState::Phase::loading:
        state.waiting.emplace_back(context, std::move(queued));
        return;
    }
}

/// The frame's place while the engine loads: a turning arc, then the engine's view filling it.
class EngineHolder final : public QWidget {
public:
    explicit EngineHolder(QWidget* parent)
        : QWidget(parent)
        , m_turn(new QVariantAnimation(this)) {
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1000);
        m_turn->setLoopCount(-1);
        QObject::connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_turn->start();
    }

    bool isBusy() const { return m_turn->state() == QAbstractAnimation::Running; }

    /// Ends the busy indicator and shows `content` (none: an empty area) in its place.
    void settle(QWidget* content) {
        m_turn->stop();
        m_content = content;
        if (m_content) {
            m_content->setGeometry(rect());
            m_content->show();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!isBusy())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = std::min({16.0, width() / 2.0 - 4, height() / 2.0 - 4});
        if (radius <= 0)
            return;
        QPen pen(palette().color(QPalette::Mid), std::max(2.0, radius / 4));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF ring(width() / 2.0 - radius, height() / 2.0 - radius, 2 * radius, 2 * radius);
        painter.drawArc(ring, int(-m_turn->currentValue().toDouble() * 16), 270 * 16);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (m_content)
            m_content->setGeometry(rect());
    }

private:
    QVariantAnimation* m_turn;
    QPointer<QWidget> m_content;
};

/// A web view whose engine is loaded on first use: what it is asked before the engine is ready is
/// kept and given to the engine's view once it exists.
class LazyWebView final : public IWebView {
public:
    explicit LazyWebView(QWidget* parent)
        : m_holder(new EngineHolder(parent)) {
        whenEngineLoaded(m_holder, [this](IWebEngine* engine) { attach(engine); });
    }
    ~LazyWebView() override {
        m_view.reset();
        delete m_holder.data();
    }

    QWidget* widget() const override { return m_holder; }

    void setJavaScriptEnabled(bool enabled) override {
        m_javaScript = enabled;
        if (m_view)
            m_view->setJavaScriptEnabled(enabled);
    }

    void load(const QUrl& url) override {
        m_url = url;
        if (m_view)
            m_view->load(url);
    }

    void addMessageChannel(const QString& name, std::function<void(const QString&)> onMessage) override {
        if (m_view)
            m_view->addMessageChannel(name, std::move(onMessage));
        else
            m_channels.emplace_back(name, std::move(onMessage));
    }

private:
    void attach(IWebEngine* engine) {
        if (!m_holder)
            return;
        if (engine)
            m_view = engine->createView(m_holder);
        if (!m_view) {
            m_holder->settle(nullptr);
            return;
        }
        m_view->setJavaScriptEnabled(m_javaScript);
        // The channel's script goes in before the page loads.
        for (auto& [name, onMessage] : std::exchange(m_channels, {}))
            m_view->addMessageChannel(name, std::move(onMessage));
        if (m_url)
            m_view->load(*m_url);
        m_holder->settle(m_view->widget());
    }

    QPointer<EngineHolder> m_holder;
    std::unique_ptr<IWebView> m_view;
    bool m_javaScript = false;
    std::optional<QUrl> m_url;
    std::vector<std::pair<QString, std::function<void(const QString&)>>> m_channels;
};

} // namespace

void WebEngineLibrary::prepareApplication() {
    // The engine draws through the scene graph's OpenGL back end (its default here; a choice of the
    // user's stays).
    if (!qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        qputenv("QSG_RHI_BACKEND", "opengl");
    // The engine refuses to start as the superuser with its sandbox on.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

WebViews::Factory WebEngineLibrary::factory() {
    return [](QWidget* parent) -> std::unique_ptr<IWebView> { return std::make_unique<LazyWebView>(parent); };
}

QStringList WebEngineLibrary::candidates() {
    const QString program = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral(VYN_WEB_ENGINE_FILE);
    return {QDir(program).filePath(name),
            QDir::cleanPath(QDir(program).filePath(QStringLiteral("../")) + QLatin1Char('/') + name)};
}

bool WebEngineLibrary::isLoaded() {
    return engineState().phase == EngineState::Phase::ready;
}

} // namespace vyn
