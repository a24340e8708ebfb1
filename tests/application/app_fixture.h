#pragma once

#include "application/application_model.h"
#include "application/application_session.h"
#include "http/http_client.h"
#include "helper/uri.h"
#include "observable/application_context.h"
#include "store/store_fixture.h"
#include "support/http_server.h"
#include "template/template_manager.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/widget/non_visual_elements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace vyn::test {

/// A store and a root folder of the test's own, an HTTP server on 127.0.0.1 serving the folder `site`,
/// the template cache emptied and the current application's services installed.
class AppTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        registerNonVisualElements();
        registerFrameworkElements();
        URI::setRootPath(m_root.path());
        TemplateManager::instance().clearMemory();
        TemplateManager::instance().setConnectedProvider([this] { return connected; });
        ApplicationContext::setInstance(&session);
        m_previousSession = Http::setSession(std::shared_ptr<IHttpSession>(&session, [](IHttpSession*) {}));
        server.serveFolder(m_site.path());
    }
    void TearDown() override {
        // An application's tree holds itself together until it is disposed, as the launcher's store
        // does with the applications it keeps.
        if (const ApplicationModel::Ptr current = ApplicationModel::current();
            current && !current->isDisposed())
            current->dispose();
        ApplicationModel::setCurrent(nullptr);
        // Loads still waiting for the server hold their models: their exchanges end here, so each
        // caller finishes (seeing its model disposed) rather than staying suspended after the test.
        Http::cancelPending();
        TemplateManager::instance().clearMemory();
        TemplateManager::instance().setConnectedProvider({});
        Http::setSession(m_previousSession);
        ApplicationContext::setInstance(nullptr);
        URI::setRootPath(QString());
        StoreTest::TearDown();
    }

    /// Writes `text` to the served file at `path` ("/app/main.xml").
    void serve(const QString& path, const QByteArray& text) {
        const QString file = m_site.path() + path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    QString address(const QString& path) const { return server.url(path).toString(); }
    /// How many requests reached `path`.
    int hits(const QString& path) const { return int(server.requestsTo(path).size()); }

    template <class T> static T run(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
    static void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    /// A launched application at `path` on the server, initialised.
    ApplicationModel::Ptr launch(const QString& path) {
        auto app = ApplicationModel::create(nullptr, address(path));
        run(app->initialized());
        ApplicationModel::launchApplication(app, nullptr, false);
        return app;
    }

    bool hasLog(const QString& type, const QString& part) const {
        for (const auto& e : m_log->entries)
            if (e.type == type && e.message.contains(part))
                return true;
        return false;
    }

    bool connected = true;
    ApplicationSession session;
    HttpServer server;
    QTemporaryDir m_site;
    std::shared_ptr<IHttpSession> m_previousSession;
};

} // namespace vyn::test
