#pragma once

#include <QString>

class QWidget;

namespace crivex {

class TFormSupervisao;
class TKovaIBDatabase;

// Opens the supervision questionnaire of one client, waits until it closes and, when it closed
// with "OK", writes the record to SupportDb. OrderDb is the branch of the analysed order (the
// client summary and the route list); Document is the client's CPF/CNPJ as digits, the record's
// key. Neither connection is owned. A document without digits opens nothing: it says so, since
// the summary would show whichever client came first and the record would be shared by every
// client without a document.
void ShowSupervisionRecord(TKovaIBDatabase *SupportDb, TKovaIBDatabase *OrderDb, const QString &Document,
                           QWidget *parent = nullptr);

// The steps of ShowSupervisionRecord around the modal run.
// The client summary from OrderDb, then every column of the stored record (or the defaults of
// a client without one) into its control.
void LoadSupervisionRecord(TFormSupervisao &form, const QString &document);
// The one "update or insert ... matching (cpf_cnpj)" with the window's 90 values.
void WriteSupervisionRecord(TFormSupervisao &form, const QString &document);

// The message shown for a document without digits.
QString NoDocumentMessage();

} // namespace crivex
