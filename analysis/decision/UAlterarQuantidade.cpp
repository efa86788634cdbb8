/*
 * Builds the quantity dialog and keeps the amount as typed apart from what the edit shows later.
 * typed_ starts as the item's quantity, eventFilter refreshes it whenever the edit loses the
 * focus, and typedQuantity picks between it and the live edit, so a typed 2.5 reaches the caller
 * with its decimals.
 */
#include "analysis/decision/UAlterarQuantidade.h"

#include "app/ExceptionGuard.h"
#include "controls/SSEdit.h"
#include "platform/system/WindowPlacement.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace crivex {

TFormAlterar::TFormAlterar(QWidget *parent, qint32 quantity) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAlterar"));
    setWindowTitle(QStringLiteral("Alterar Quantidade"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ui_.Label1 = new QLabel(QStringLiteral("Quantidade:"), this);
    ui_.Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = ui_.Label1->font();
    bold.setBold(true);
    ui_.Label1->setFont(bold);

    ui_.EQtd = new TEditCurrencyXP(this);
    ui_.EQtd->setObjectName(QStringLiteral("EQtd"));
    ui_.EQtd->setDisplayFormat(QStringLiteral("0"));
    ui_.EQtd->setColorNotEnabled(palette().color(QPalette::Button));
    ui_.EQtd->setValue(Currency::fromScaled(qint64(quantity) * Currency::Scale));
    // Gives typedQuantity an answer even if the focus never leaves the edit through the filter.
    typed_ = ui_.EQtd->Value();
    // Ahead of the edit's own handling of the focus leaving, which formats its text.
    ui_.EQtd->installEventFilter(this);
    ui_.EQtd->setMinimumWidth(110);
    ui_.Label1->setBuddy(ui_.EQtd);

    ui_.BtOk = new QPushButton(QStringLiteral("OK"), this);
    ui_.BtOk->setObjectName(QStringLiteral("BtOk"));
    // Enter in the edit moves on to OK; it must not end the dialog before the value is read.
    ui_.BtOk->setAutoDefault(false);
    connect(ui_.BtOk, &QPushButton::clicked, this, GuardedSlot(this, [this] { accept(); }));

    auto *row = new QHBoxLayout(this);
    row->addWidget(ui_.Label1);
    row->addWidget(ui_.EQtd);
    row->addWidget(ui_.BtOk);
    setTabOrder(ui_.EQtd, ui_.BtOk);

    adjustSize();
    CentreOnScreen(*this);
    ui_.EQtd->setFocus();
}

Currency TFormAlterar::typedQuantity() const
{
    // With the focus still inside, the edit is newer than typed_; once it has left, the edit may
    // have been formatted and typed_ holds the typed amount.
    return ui_.EQtd->hasFocus() ? ui_.EQtd->Value() : typed_;
}

bool TFormAlterar::eventFilter(QObject *watched, QEvent *event)
{
    // Only records the value; the event is not consumed here, so the edit still does its own
    // formatting afterwards.
    if (watched == ui_.EQtd && event->type() == QEvent::FocusOut)
        typed_ = ui_.EQtd->Value();
    return QDialog::eventFilter(watched, event);
}

} // namespace crivex
