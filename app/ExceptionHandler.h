#pragma once

#include <QString>

#include <exception>

class QObject;
class QWidget;

namespace crivex {

class TIBDatabase;

// The window the handler reports on (its caption is the module, its focused control the
// object with focus) and the main database it reconnects after a deadlock. The plug-in points
// it at the order list window and its AIBZEL when it opens the window; the window may go away
// at any time (then nothing is reported as module or focus and nothing is reconnected).
void SetExceptionTarget(QWidget *window, TIBDatabase *mainDatabase);
QWidget *ExceptionTargetWindow();

// The application-wide handler of every error that escapes a guarded entry point. A message
// that contains "deadlock" (in those lower-case letters) only reconnects the main database;
// any other error is appended to the error log and shown with the hint to call the system
// administrator. A failing reconnection throws its own error (which the guard brings back
// here).
void HandleApplicationException(QObject *sender, std::exception_ptr error);

// Installs HandleApplicationException in the guard. Stays installed while the library is
// loaded.
void InstallApplicationExceptionHandler();

// The message a person reads for an error, and the name of its class (without namespaces).
QString ExceptionMessage(std::exception_ptr error);
QString ExceptionClassName(std::exception_ptr error);

// The name of the control that holds the focus within the window; "" when none does.
QString FocusedControlName(const QWidget *window);

} // namespace crivex
