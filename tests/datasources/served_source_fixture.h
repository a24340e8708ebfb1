#pragma once

// Sources against a local server: an HTTP session whose application lives at the server's "/app/",
// installed for each test and taken away after it.

#include "datasources/data_source_fixture.h"

#include "support/http_server.h"

namespace vyn::test {

class ServedSourceTest : public DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        ASSERT_TRUE(server.isListening());
        session = std::make_shared<FakeHttpSession>();
        session->baseDomain = server.url(QStringLiteral("/app/")).toString();
        session->appOrigin = server.url();
        m_previous = Http::setSession(session);
    }
    void TearDown() override {
        Http::setSession(m_previous);
        DataSourceTest::TearDown();
    }

    int requestsTo(const QString& path) const { return int(server.requestsTo(path).size()); }

    HttpServer server;
    std::shared_ptr<FakeHttpSession> session;

private:
    std::shared_ptr<IHttpSession> m_previous;
};

} // namespace vyn::test
