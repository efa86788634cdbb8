#pragma once

#include <QString>

#include <span>

namespace crivex {

// How a column of supervisao_clientes is kept and which kind of control shows it.
enum class SupervisionEncoding : quint8 {
    Key,       // the client document, digits only; no control
    Phone,     // masked phone text, literal characters and blanks included
    YesNoList, // "SIM" / "NÃO" list: the selected item's text
    YesNoBox,  // check box: "SIM" when ticked, "NÃO" otherwise
    Text,      // one-line text
    Lines,     // multi-line text, lines joined by CR LF
    Option,    // 0-based index of the selected option of a radio group, -1 when none
    Amount,    // floating-point number, two decimals
    Integer,   // 32-bit integer
    Date,      // a date picker; today when the stored date is null
};

// One column of the record, in the order of the write statement (its parameter's position).
struct SupervisionColumn {
    const char *field;   // column name, exactly as the schema writes it
    const char *control; // object name of the control; nullptr for the key
    SupervisionEncoding encoding;
    int maxLength = 0;             // Text/Phone: characters the column holds (0: no limit)
    bool listFallbackYes = true;   // YesNoList: item shown for any value but "SIM" and "NÃO"
    int unsetOption = -1;          // Option: the option a stored -1 selects (-1: none)
    const char *ticksBox = nullptr; // Text/Lines: box ticked when the stored text is not empty
};

// The 90 columns of the record.
std::span<const SupervisionColumn> SupervisionColumns();

// "update or insert into supervisao_clientes(<columns>) values (:x<column>, ...) matching
// (cpf_cnpj)", columns and parameters in the order of SupervisionColumns().
QString SupervisionWriteStatement();

} // namespace crivex
