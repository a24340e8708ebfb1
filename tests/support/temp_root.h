#pragma once

#include <QDir>
#include <QTemporaryDir>

namespace vyn::test {

/// A fresh root folder for one test, removed afterwards.
class TempRoot {
public:
    TempRoot() { m_dir.setAutoRemove(true); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& rel) const { return QDir(m_dir.path()).filePath(rel); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

} // namespace vyn::test
