#pragma once

// Fixtures of the supervision tests on the demo databases: the two connections the analysis
// window hands over, a window loaded as ShowSupervisionRecord loads it, and the stored record.

#include "data/KovaIBDatabase.h"
#include "platform/dataset/ClientDataSet.h"
#include "supervision/USupervisao.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QVariantMap>

#include <memory>

namespace crivex::test {

// SupportDb on the demo's support database, OrderDb on its first branch; both connected.
struct SupervisionConnections {
    SupervisionConnections();
    TKovaIBDatabase SupportDb;
    TKovaIBDatabase OrderDb;
};

// A window filled for document (client summary and record), not shown.
std::unique_ptr<TFormSupervisao> LoadedForm(SupervisionConnections &connections, const QString &document);

// The stored record of document (no row when there is none).
std::unique_ptr<ClientDataSet> StoredRecord(const QString &document);
// Replaces the record of document by one holding only the values given (the others null).
void StoreRecord(const QString &document, const QVariantMap &values);

// A document of digits that no branch and no record holds yet; a new one at every call.
QString NewDocument();

// Types text into widget key by key, accented letters included (QTest::keyClicks takes ASCII only).
void TypeText(QWidget *widget, const QString &text);

// A control of the window by its name; fails the test when there is none of that type.
template <class W>
W *Control(const QWidget &form, const QString &name)
{
    W *widget = form.findChild<W *>(name);
    if (!widget)
        qFatal("the supervision window has no control %s of the type asked for", qPrintable(name));
    return widget;
}

} // namespace crivex::test
