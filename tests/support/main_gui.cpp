#include "http/http_client.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

/// A view test that ends while a picture, page or source is still on its way leaves that exchange's
/// caller suspended, holding what it loads; each test's exchanges end with it, as its fixtures would.
class EndExchangesAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { vyn::Http::cancelPending(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndExchangesAfterEachTest);
    return RUN_ALL_TESTS();
}
