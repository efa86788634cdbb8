#pragma once

#include "analysis/credit/CreditPicture.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace crivex {

class AgeingChart;
class BehaviourPanel;
class ChecksPanel;
class ClientDataSet;
class ExposurePanel;
struct AnalysisContext;

// The page "Dados Pessoais": the client's registration as the order header read it, the Serasa
// flag, the balance and the lost documents, the way to the supervision record, and the client's
// credit across the branches: exposure, open receivables by age, the credit checks and the
// payment behaviour.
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
        ChecksPanel *PVerificacoes;
        BehaviourPanel *PComportamento;
    };

    explicit ClientPage(QWidget *parent);
    const Ui &ui() const { return ui_; }

    // The client labels from the current row of the header query.
    void showClient(const ClientDataSet &header);
    // Item 0 ("SIM") for a flagged client, 1 ("NÃO") otherwise, and the shape's colour.
    void showSerasa(bool flagged);
    // The shape takes the colour of the selected item.
    void paintSerasa();
    // The exposure panel, the ageing chart, the checks and the payment behaviour from one
    // computation with the ini's thresholds; a failure is shown in each and stops nothing else.
    // With supportRead, what the support database gave is what it brought (or how it failed).
    void loadExposure(const AnalysisContext &context, const std::function<CreditSupport()> &supportRead = {});
    // What the last load found (none before it, or when it failed); its checks read the Serasa
    // flag the page shows.
    const std::optional<CreditPicture> &creditPicture() const { return credit_; }
    bool serasaShown() const;

private:
    void showChecks();

    Ui ui_;
    std::optional<CreditPicture> credit_;
};

} // namespace crivex
