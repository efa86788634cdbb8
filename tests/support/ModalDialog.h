#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

namespace crivex::test {

// Runs handler on the next modal dialog once it is open (exec and the Qt dialog calls block in
// their own loop). The timer deletes itself once it has fired; a test may delete it earlier.
QTimer *whenDialogOpens(std::function<void(QWidget *)> handler);

} // namespace crivex::test
