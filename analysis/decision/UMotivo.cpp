/*
 * Builds the dialog that asks for the reason of a decision and reads the answer back. The
 * constructor ties the two buttons and their keys to accepting or rejecting, and nothing is copied
 * at that moment: text and sendToMemo read the widgets when called, so the caller can ask after
 * the dialog closes, as long as the object exists.
 */
#include "analysis/decision/UMotivo.h"

#include "app/ExceptionGuard.h"
#include "app/Shortcuts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace crivex {

namespace {

// Hands back the same pointer with its own type, so a widget can be created, made bold and stored
// in one expression.
template <typename W>
W *bold(W *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
    return widget;
}

} // namespace

TFormMotivo::TFormMotivo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMotivo"));
    setWindowTitle(QStringLiteral("Motivo"));
    ui_.LMotivo = bold(new QLabel(QStringLiteral("Especifique o Motivo:"), this));
    ui_.LMotivo->setObjectName(QStringLiteral("LMotivo"));
    ui_.MMotivo = bold(new QPlainTextEdit(this));
    ui_.MMotivo->setObjectName(QStringLiteral("MMotivo"));
    ui_.CMemo = bold(new QCheckBox(QStringLiteral("Enviar essa informação para o Memo?"), this));
    ui_.CMemo->setObjectName(QStringLiteral("CMemo"));
    ui_.CMemo->setChecked(true);
    ui_.Button1 = new QPushButton(QStringLiteral("OK"), this);
    ui_.Button1->setObjectName(QStringLiteral("Button1"));
    ui_.Button2 = new QPushButton(QStringLiteral("Cancelar"), this);
    ui_.Button2->setObjectName(QStringLiteral("Button2"));
    // Enter belongs to the text box: a reason may take several lines.
    ui_.Button1->setAutoDefault(false);
    ui_.Button2->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ui_.Button1);
    buttons->addWidget(ui_.Button2);
    auto *box = new QVBoxLayout(this);
    box->addWidget(ui_.LMotivo);
    // The stretch gives the text box the height that the other rows leave of the fixed size set
    // below.
    box->addWidget(ui_.MMotivo, 1);
    box->addWidget(ui_.CMemo);
    box->addLayout(buttons);

    // Enter is the text's, so the decision is confirmed with Ctrl+Enter.
    BindButtonKeys(ui_.Button1, QKeySequence(Qt::CTRL | Qt::Key_Return));
    BindButtonKeys(ui_.Button2, QKeySequence(Qt::Key_Escape));

    connect(ui_.Button1, &QPushButton::clicked, this, GuardedSlot(this, [this] { accept(); }));
    connect(ui_.Button2, &QPushButton::clicked, this, GuardedSlot(this, [this] { reject(); }));
    setFixedSize(460, 260);
}

QString TFormMotivo::text() const
{
    // toPlainText separates lines with a bare LF, so "a", LF, "b" becomes "a", CR LF, "b"; a text
    // of one line comes back unchanged.
    return ui_.MMotivo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

bool TFormMotivo::sendToMemo() const
{
    return ui_.CMemo->isChecked();
}

} // namespace crivex
