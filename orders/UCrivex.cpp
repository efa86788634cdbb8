#include "orders/UCrivex.h"

#include <QCloseEvent>

namespace crivex {

TFormPrincipal::TFormPrincipal(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormPrincipal"));
}

TFormPrincipal::~TFormPrincipal() = default;

void TFormPrincipal::StartOrderList() {}
void TFormPrincipal::LoadOrderList() {}
void TFormPrincipal::LoadRepresentatives() {}
void TFormPrincipal::CCDsClick() {}
void TFormPrincipal::CAgrupadoClick() {}
void TFormPrincipal::GradeTitleBtnClick(int) {}
void TFormPrincipal::BtConsultarClick() {}
void TFormPrincipal::BtCamposClick() {}
void TFormPrincipal::Pedido1Click() {}
void TFormPrincipal::CdigoCPFCNPJ1Click() {}
void TFormPrincipal::NomeRazoSocial1Click() {}
void TFormPrincipal::PorPedido1Click() {}
void TFormPrincipal::eValorChange() {}

void TFormPrincipal::closeEvent(QCloseEvent *event)
{
    AIBZEL.setConnected(false);
    QWidget::closeEvent(event);
    emit closed();
}

void TFormPrincipal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void TFormPrincipal::buildOrderFields() {}
void TFormPrincipal::buildControls() {}
void TFormPrincipal::guarded(const std::function<void()> &body)
{
    body();
}
void TFormPrincipal::centreWaitPanel() {}
void TFormPrincipal::showCurrentAuthorisation() {}

} // namespace crivex
