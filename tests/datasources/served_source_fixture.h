#pragma once

// Sources against a local server: an HTTP session whose application lives at the server's "/app/",
// installed for each test and taken away after it.

#include "datasources/data_source_fixture.h"

#include "support/http_server.h"

namespace vyn::test {

/// `Base` (the data-source fixture, or one made on it) with that server and session.
template <class Base = DataSourceTest> class ServedTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(server.isListening());
        session = std::make_shared<FakeHttpSession>();
        session->baseDomain = server.url(QStringLiteral("/app/")).toString();
        session->appOrigin = server.url();
        m_previous = Http::setSession(session);
    }
    void TearDown() override {
        Http::setSession(m_previous);
        Base::TearDown();
    }

    int requestsTo(const QString& path) const { return int(server.requestsTo(path).size()); }

    HttpServer server;
    std::shared_ptr<FakeHttpSession> session;

private:
    std::shared_ptr<IHttpSession> m_previous;
};

class ServedSourceTest : public ServedTest<> {};

} // namespace vyn::test
