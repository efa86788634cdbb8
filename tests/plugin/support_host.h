#pragma once

// Fixtures of the plug-in tests: the test program is the host. It exports SetLibOpen and
// ResetLibOpen (recorded here), makes a small demo world with the demo tool for the plug-in to
// open, and answers the real message boxes that a loaded library shows.

#include "tests/support/ScopedEnv.h"
#include "tools/DemoData.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <vector>

namespace crivex::test {

struct HostCall {
    enum Kind { Open, Close };
    Kind kind;
    qint32 pluginId;
    bool operator==(const HostCall &) const = default;
};

// Every SetLibOpen / ResetLibOpen the test program received, in order.
std::vector<HostCall> &hostCalls();
QString describe(const std::vector<HostCall> &calls);

// Two branches with a few orders each, made fresh in a temporary folder. While the object
// lives, ZEL_HOST_DIR points at its host folder and ZEL_INI at the ini there.
class DemoHost {
public:
    DemoHost();
    DemoHost(const DemoHost &) = delete;
    DemoHost &operator=(const DemoHost &) = delete;

    const demo::DemoResult &demo() const { return demo_; }
    QString hostFolder() const { return demo_.hostFolder; }
    QString mainDatabase() const { return demo_.mainDatabase; }
    QString cacheFile(const QString &name) const;
    // Sets keys of the ini's section "General", keeping the others.
    void setIniValues(const QMap<QString, QString> &values) const;
    void removeIniValue(const QString &key) const;

private:
    QTemporaryDir dir_;
    demo::DemoResult demo_;
    std::optional<ScopedEnv> host_;
    std::optional<ScopedEnv> ini_;
};

// Closes with OK every message box that becomes the active modal window while the object
// lives, noting its text and how many buttons it had.
class MessageBoxAnswerer : public QObject {
public:
    MessageBoxAnswerer();
    const QStringList &texts() const { return texts_; }
    const QList<int> &buttonCounts() const { return buttonCounts_; }

private:
    QTimer timer_;
    QStringList texts_;
    QList<int> buttonCounts_;
};

} // namespace crivex::test
