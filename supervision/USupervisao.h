#pragma once

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace crivex {

class RadioGroup;

// The client's supervision questionnaire: the client summary and three sections of questions
// in a scrolling area, with "OK" (accepted) and "Cancelar" (rejected). Answering a question
// enables the follow-up fields that belong to it; disabling never clears a field. Escape
// closes it as "Cancelar" does. ShowSupervisionRecord fills it and writes what it holds.
class TFormSupervisao : public QDialog {
    Q_OBJECT

public:
    // The controls, each with its object name set to its member's name.
    struct Ui {
        QScrollArea *Scroll;
        // ---- Supervisão
        QLineEdit *ERepresentante, *ENomeCliente, *ECidade, *EUF, *EBairro, *EEndereco;
        QLineEdit *ETelCom, *ETelRes, *ETelCel;
        QPushButton *BtRota;
        QLineEdit *ETelFam, *ETelViz, *ETelOrel;
        QComboBox *CEmpNome;
        QLineEdit *EProprietario, *EPropCPF, *EPropNomePopular, *EPropComprador;
        QComboBox *CCompraOutros;
        QLineEdit *ECompraQual, *ECompraCPF, *ECompraMotivo;
        // ---- Estrutura Comercial
        QComboBox *CPredioProprio;
        RadioGroup *RPorte;
        QComboBox *COficina, *COutrosProd;
        QGroupBox *GOutros;
        QCheckBox *CMercearia, *CSupermercado, *CBar, *CPostoGasolina, *CMotos, *CAuto,
            *CEletrodomestico, *CConstrucao, *CConfeccao, *COutros;
        QLineEdit *EOutros;
        QComboBox *CComercio;
        QCheckBox *CDN, *CCH1, *CCH2, *CDP, *CPR;
        RadioGroup *RCompraSempre;
        QCheckBox *CPPDN, *CPPCH, *CPP30, *CPP3060, *CPP306090;
        QCheckBox *CSoVista, *CSoVistaDN, *CSoVistaCH;
        RadioGroup *RDPPR;
        QComboBox *CVendasAtivas;
        QDoubleSpinBox *EValorLimite;
        // ---- Informativo
        RadioGroup *RInfo;
        QSpinBox *STempoComercio, *STempoComercioPecas;
        QCheckBox *COltrane, *CVesquin, *CTarpelo, *CMunfra, *CDravel, *CQuesbo, *CLintor, *CFornec1,
            *CFornec2, *CFornec3;
        QDoubleSpinBox *EOltrane, *EVesquin, *ETarpelo, *EMunfra, *EDravel, *EQuesbo, *ELintor, *EOutro1,
            *EOutro2, *EOutro3;
        QComboBox *CIndustria;
        QPlainTextEdit *MIndustria;
        QComboBox *CReclamacao;
        QGroupBox *GQual;
        QCheckBox *CPreco, *CFaltaMercadoria, *CFaltaVariedade, *CEntrega, *COutras;
        QPlainTextEdit *MOutras;
        QComboBox *CAssistido;
        QGroupBox *GAssistido;
        QCheckBox *CNuncaVisitado, *CVisitou, *CnaoConvenceu, *CArticulista, *CProblemas;
        QLineEdit *EProblemaQual;
        RadioGroup *RRelacionamento;
        QSpinBox *SNota;
        QPlainTextEdit *MObs;
        QLineEdit *ESupervisor1, *ESupervisor2;
        QDateEdit *DVisita1, *DVisita2;
        // ---- buttons
        QPushButton *BtOk, *BtCancelar;
    };

    // The connections are not owned; they must outlive the window.
    TFormSupervisao(TKovaIBDatabase *supportDb, TKovaIBDatabase *orderDb, QWidget *parent = nullptr);
    ~TFormSupervisao() override;

    const Ui &ui() const { return ui_; }

    TKovaIBDatabase *SupportDb() const { return supportDb_; }
    TKovaIBDatabase *OrderDb() const { return orderDb_; }
    TKovaIBTransaction Tr_Geral;
    TKovaIBQuery Qry_Geral;

    // Runs every enabling rule on the current answers. The rules keep no state, so running them
    // all is the same as running the one of the control that changed.
    void ApplyEnablingRules();
    // "Rota": the routes of the representative of ERepresentante, in the route list window.
    void BtRotaClick();

    // Closes Qry_Geral, points it and Tr_Geral at database and restarts the transaction.
    void RestartOn(TKovaIBDatabase *database);

protected:
    // Centred on the screen, not on the analysis window.
    void showEvent(QShowEvent *event) override;

private:
    void connectRules();

    Ui ui_{};
    TKovaIBDatabase *supportDb_;
    TKovaIBDatabase *orderDb_;
};

} // namespace crivex
