#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace crivex::host {

// Opens the analysis of an order in the plug-in window inside pluginArea the way its menu entry
// "Por Pedido" does, with order typed into its input dialog; once the analysis window is shown
// (its set-up done) it is given 1366 x 768, page (0 to 7; -1 for none) is made active and loaded,
// and the window is saved as a PNG to file and closed. With supervision, the analysis window's
// button "Dados Adicionais da Supervisão" is pressed instead, and the supervision window it opens
// is saved once it is filled, then both are closed (nothing is written). A message box on the way
// is answered. With queue, the review-queue mode is switched on and the order (its Cód DH) is
// opened from its row of the list as "Pedido Selecionado" does, instead of through "Por Pedido".
// With pdf, the analysis window's button "Imprimir" is pressed instead of the picture and its
// save dialog answered with pdf: the order's credit sheet is written there.
// Returns "" when the picture (or the sheet) was saved, else why not, in the user's words.
QString ShootOrderAnalysis(QWidget &pluginArea, const QString &order, int page, bool supervision, bool queue,
                           const QSize &size, const QString &file, const QString &pdf = QString());

} // namespace crivex::host
