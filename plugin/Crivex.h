#pragma once

// The plug-in's main unit: what the exports do, in C++ terms. The C exports themselves
// (CrivexExports.h) only convert their arguments and run these through the exception guard.

#include <QString>
#include <QStringView>

class QWidget;

namespace crivex {

class TFormPrincipal;

// The arguments of CallProc that carry meaning (the fourth and the eighth are ignored).
struct CallProcArguments {
    QString caption;          // window caption, also the module of the error log
    QWidget *parent = nullptr; // the host's window that becomes the parent of the order list
    qint32 pluginId = 0;      // handed back to the host's SetLibOpen and ResetLibOpen
    QString database;         // main database, "server:path" or a bare path
    QString userName;
    QString password;
};

// Once per process, at the first call of any export: the Brazilian locale as the default, whose
// separators the formats and the web transport's dates use.
void StartPlugin();

// Opens the order list window inside args.parent: creates it, tells the host through
// SetLibOpen, sets the caption, connects the main database with the credentials and the
// support database with a copy of them, runs StartOrderList and shows the window. A failing
// step shows its message in an information box; the window is then closed and released and
// the host told through ResetLibOpen, so nothing stays half open. Closing the window later
// disconnects the main database, tells the host through ResetLibOpen and releases it.
void OpenOrderList(const CallProcArguments &args);

// Hides the order list window and shows it again filling its parent; nothing without one.
void RefitOrderList();

// The order list window opened last, while it exists; the plug-in id it was opened with.
TFormPrincipal *CurrentOrderList();
qint32 CurrentPluginId();

// A text export's result: a NUL-terminated UTF-16 copy of text, allocated with malloc, stored
// in *slot. What the slot held before (nullptr or an earlier result) is reallocated, as the
// original string allocator did; the caller frees the result with free(). A null slot is left
// alone.
void StoreWideText(char16_t **slot, QStringView text) noexcept;

// A text argument of an export: UTF-8, a null pointer is the empty text.
QString TextArgument(const char *text);

} // namespace crivex
