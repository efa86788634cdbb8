#pragma once

namespace crivex {

class TFormPrincipal;

// The caption bar under the grid, children of form: the legend (LObservacoes, LVerificarCadastro),
// the progress bar P1 and the note of the column "Verificações", in PCaption.
void BuildCaptionBar(TFormPrincipal &form);

// The wait panel PAguarde ("Aguarde..."), hidden; the window places it by hand above everything.
void BuildWaitPanel(TFormPrincipal &form);

} // namespace crivex
