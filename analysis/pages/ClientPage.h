#pragma once

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace crivex {

class AgeingChart;
class ClientDataSet;
class ExposurePanel;
struct AnalysisContext;

// The page "Dados Pessoais": the client's registration as the order header read it, the Serasa
// flag, the balance and the lost documents, the way to the supervision record, and the client's
// exposure and open receivables by age across the branches.
class ClientPage : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        QLabel *LCodigo, *LNome, *LFantasia, *LNomePopular, *LCnpj, *LInscricao, *LEndereco,
            *LNumero, *LBairro, *LCidade, *LUF, *LCEP, *LComercial, *LResidencial, *LCelular,
            *LEMail, *LCadastro;
        QFrame *SSerasa;
        QComboBox *CSerasa;
        QLabel *LSaldo;
        QLabel *LPerdidos;
        QPushButton *BtSupervisao;
        QPushButton *BtConsultarCNPJ;
        ExposurePanel *PExposicao;
        AgeingChart *PAtraso;
    };

    explicit ClientPage(QWidget *parent);
    const Ui &ui() const { return ui_; }

    // The client labels from the current row of the header query.
    void showClient(const ClientDataSet &header);
    // Item 0 ("SIM") for a flagged client, 1 ("NÃO") otherwise, and the shape's colour.
    void showSerasa(bool flagged);
    // The shape takes the colour of the selected item.
    void paintSerasa();
    // The exposure panel and the ageing chart from one computation; a failure is shown in both
    // and stops nothing else.
    void loadExposure(const AnalysisContext &context);

private:
    Ui ui_;
};

} // namespace crivex
