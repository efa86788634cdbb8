#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace crivex {

class ClientDataSet;

// The statement that lists the states and cities on the route of a representative. code is the
// four-character, zero-padded code the supervision window shows; it goes into the statement as
// the number it is (leading zeros and all), so anything but digits is refused with an Error.
QString RouteListStatement(const QString &code);

// "Rota": the route places of one representative, one line "UF / CIDADE" each, for reading.
// "OK", Escape and the close box end it.
class TFormRota : public QDialog {
    Q_OBJECT

public:
    explicit TFormRota(QWidget *parent = nullptr);

    QListWidget *LRota = nullptr;
    QPushButton *BtOk = nullptr;

    // Empties LRota and adds a line per row of routes (fields UF and CIDADE), in row order.
    void ShowRoutes(ClientDataSet &routes);

protected:
    // Centred on the screen, not on the questionnaire.
    void showEvent(QShowEvent *event) override;
};

} // namespace crivex
