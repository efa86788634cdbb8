#pragma once

namespace crivex {

class OrderQueue;
class TFormPrincipal;

// The entries of the order list's "Analisar": the ways from the list, a client or an order
// number to an analysis. Each ends in form.OpenOrderForAnalysis; the lookups run on DB1, pointed
// at the branch CCDs shows.

// BtAnalisar with its menu (Pedido Selecionado, Por Cliente → Código ou CPF/CNPJ and
// Nome/Razão Social, Por Pedido, Modo Fila de Análise, Verificações com Falha Primeiro), children
// of form; the entries are off until a list is loaded.
void BuildAnalyseMenu(TFormPrincipal &form);
// The four entries follow BtAnalisar; the two queue options are always available.
void EnableAnalyseEntries(TFormPrincipal &form, bool enabled);

// The checks and the opening of the selected row's order; false when its incomplete batch
// refused it. queue is the review queue it is opened from, if any.
bool OpenSelectedOrder(TFormPrincipal &form, OrderQueue *queue);
// With "Verificações com Falha Primeiro" on: the list sorted by the failing checks, most first
// (among equals in the order the branches' rows were loaded), on its first row; otherwise
// nothing.
void PutFailingFirst(TFormPrincipal &form);
// One analysis after another from the selected row (from the top of the list sorted by the
// failing checks, most first, with "Verificações com Falha Primeiro" on); the list is reloaded
// once at the end, unless the first row was refused.
void RunReviewQueue(TFormPrincipal &form);
// "Código ou CPF/CNPJ": the latest order of the client with the code or document typed.
void AnalyseClientByCodeOrDocument(TFormPrincipal &form);
// "Nome/Razão Social": the latest order of the client chosen in the client search.
void AnalyseClientByName(TFormPrincipal &form);
// "Por Pedido": the order with the number or handheld code typed.
void AnalyseOrderByNumber(TFormPrincipal &form);

} // namespace crivex
