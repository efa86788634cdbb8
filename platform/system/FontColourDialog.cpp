/*
 * Shows one modal dialog that joins Qt's font chooser with a list of named colours and returns
 * both choices, or nothing when cancelled. The font chooser is embedded as an ordinary child
 * widget, and the outer dialog supplies the only OK and Cancel buttons.
 */
#include "platform/system/FontColourDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace crivex {

namespace {

struct NamedColour {
    const char16_t *name;
    // Written as 0xRRGGBB without alpha; QColor built from a QRgb ignores the alpha bits, so the
    // colours come out opaque.
    QRgb rgb;
};

constexpr NamedColour WindowsColours[] = {
    {u"Preto", 0x000000},        {u"Marrom", 0x800000},   {u"Verde", 0x008000},       {u"Verde-oliva", 0x808000},
    {u"Azul-marinho", 0x000080}, {u"Roxo", 0x800080},     {u"Azul-petróleo", 0x008080}, {u"Cinza", 0x808080},
    {u"Prata", 0xC0C0C0},        {u"Vermelho", 0xFF0000}, {u"Verde-limão", 0x00FF00}, {u"Amarelo", 0xFFFF00},
    {u"Azul", 0x0000FF},         {u"Fúcsia", 0xFF00FF},   {u"Azul-piscina", 0x00FFFF}, {u"Branco", 0xFFFFFF},
};

QPixmap swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

std::optional<FontChoice> ChooseFontAndColour(QWidget *parent, const QString &title, const FontChoice &initial)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontColourDialog"));
    dialog.setWindowTitle(title);

    auto *fonts = new QFontDialog(initial.font, &dialog);
    fonts->setObjectName(QStringLiteral("Fontes"));
    // A native font dialog could not be placed in the layout, and the chooser's own buttons would
    // compete with the outer ones.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QDialog is a window of its own by default, even with a parent; this flag makes it part of
    // the outer dialog.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setSizeGripEnabled(false);

    auto *colours = new QComboBox(&dialog);
    colours->setObjectName(QStringLiteral("Cor"));
    for (const NamedColour &c : WindowsColours)
        colours->addItem(swatch(QColor(c.rgb)), QString::fromUtf16(c.name), QColor(c.rgb));
    int current = colours->findData(initial.colour);
    // A colour outside the table gets an entry of its own at the end, so that accepting the dialog
    // without touching the list returns the same colour.
    if (current < 0) {
        colours->addItem(swatch(initial.colour), QStringLiteral("Personalizada"), initial.colour);
        current = colours->count() - 1;
    }
    colours->setCurrentIndex(current);
    auto *caption = new QLabel(QStringLiteral("Cor:"), &dialog);
    caption->setBuddy(colours);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(caption);
    colourRow->addWidget(colours);
    colourRow->addStretch(1);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // currentFont() is the font now highlighted; selectedFont() would be set only by accepting the
    // inner dialog. Both values are copied out before the outer dialog goes out of scope and
    // destroys its children.
    return FontChoice{fonts->currentFont(), colours->currentData().value<QColor>()};
}

} // namespace crivex
