#pragma once

#include "supervision/USupervisao.h"

class QLayout;

namespace crivex {

// The three sections of the questionnaire, each built on page in reading order (so the tab order
// follows the page from top to bottom and left to right) and each control stored in ui.
QLayout *BuildSupervisaoSection(TFormSupervisao::Ui &ui, QWidget *page);
QLayout *BuildEstruturaSection(TFormSupervisao::Ui &ui, QWidget *page);
QLayout *BuildInformativoSection(TFormSupervisao::Ui &ui, QWidget *page);

} // namespace crivex
