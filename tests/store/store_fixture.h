#pragma once

#include "helper/log.h"
#include "store/database.h"
#include "support/temp_root.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vyn::test {

/// Keeps every log entry in a list, so that tests can read what was reported.
class CapturingSink final : public ILogSink {
public:
    struct Entry {
        QString type, message, caller;
    };
    void record(const QString& type, const QString& message, const QString& caller) override {
        entries.push_back({type, message, caller});
    }
    std::vector<Entry> entries;
};

/// A store opened in the folder hive/ of a fresh root, installed as the program's store, with the log
/// captured.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousSink = Log::setSink(m_log);
        ASSERT_TRUE(m_db->initialize(hivePath()));
        Database::setInstance(m_db.get());
        m_log->entries.clear();
    }
    void TearDown() override {
        Database::setInstance(nullptr);
        Log::setSink(m_previousSink);
    }
    QString hivePath() const { return m_root.filePath(QStringLiteral("hive")); }
    /// Closes the store and opens it again from its file.
    void reopen() {
        m_db = std::make_unique<Database>();
        ASSERT_TRUE(m_db->initialize(hivePath()));
        Database::setInstance(m_db.get());
    }

    TempRoot m_root;
    std::unique_ptr<Database> m_db = std::make_unique<Database>();
    std::shared_ptr<CapturingSink> m_log = std::make_shared<CapturingSink>();
    std::shared_ptr<ILogSink> m_previousSink;
};

} // namespace vyn::test
