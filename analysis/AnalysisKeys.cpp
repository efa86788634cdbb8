#include "analysis/AnalysisKeys.h"

#include "analysis/pages/ClientPage.h"
#include "analysis/pages/HistoryPage.h"
#include "analysis/pages/ItemsPage.h"
#include "analysis/pages/MemoPage.h"
#include "analysis/pages/PastDecisionsPage.h"
#include "analysis/pages/ReceivablesPage.h"
#include "analysis/pages/ReturnsPage.h"
#include "analysis/UAnalisePedido.h"
#include "app/ExceptionGuard.h"
#include "app/Shortcuts.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

#include <algorithm>

namespace crivex {

void BindAnalysisKeys(TFormAnalise &form)
{
    const TFormAnalise::Ui &ui = form.ui();
    // Alt and the page's number, shown in the tab's tooltip; the page loads as on a click.
    QTabWidget *pages = ui.AdvOfficePager1;
    for (int page = 0; page < std::min(pages->count(), 9); ++page) {
        const QKeySequence keys(Qt::ALT | Qt::Key(Qt::Key_1 + page));
        auto *shortcut = new QShortcut(keys, pages);
        shortcut->setContext(Qt::WindowShortcut);
        pages->setTabToolTip(page, ShortcutToolTip(pages->tabText(page), keys));
        QObject::connect(shortcut, &QShortcut::activated, pages,
                         GuardedSlot(pages, [pages, page] { pages->setCurrentIndex(page); }));
    }

    // The decisions take Ctrl+Shift: no text control of the window uses those keys.
    BindButtonKeys(ui.BtApto, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    BindButtonKeys(ui.BtNaoApto, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    BindButtonKeys(ui.BtImprimir, QKeySequence(Qt::CTRL | Qt::Key_P));
    // Esc closes from any control, before the focused one sees it.
    BindButtonKeys(ui.BtFechar, QKeySequence(Qt::Key_Escape));

    QShortcut *lot = BindWidgetKeys(ui.LPrest, QKeySequence(Qt::Key_F3), QStringLiteral("Mostrar carregamento e lote"));
    QObject::connect(lot, &QShortcut::activated, &form, GuardedSlot(&form, [&form] { form.LPrestClick(); }));

    BindButtonKeys(ui.dadosPessoais->ui().BtSupervisao, QKeySequence(Qt::Key_F2));

    const MemoPage::Ui &memo = ui.memo->ui();
    BindButtonKeys(memo.BtSalvar, QKeySequence(Qt::CTRL | Qt::Key_S));
    BindButtonKeys(memo.BtAbrir, QKeySequence(Qt::CTRL | Qt::Key_O));
    BindButtonKeys(memo.BtFontes, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

    const ItemsPage::Ui &items = ui.produtos->ui();
    BindActionKeys(items.AlterarQuantidade1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), ui.produtos);
    BindActionKeys(items.ExcluirProduto1, QKeySequence(Qt::CTRL | Qt::Key_Delete), ui.produtos);

    BindButtonKeys(ui.contasReceber->ui().BtAtualizarReceber, QKeySequence(Qt::Key_F5));
    BindButtonKeys(ui.contasReceber->ui().BtPagamentos, QKeySequence(Qt::Key_F6));
    BindButtonKeys(ui.historico->ui().BtHistorico, QKeySequence(Qt::Key_F7));
    BindButtonKeys(ui.historico->ui().BtProdutosPedido, QKeySequence(Qt::Key_F8));
    BindButtonKeys(ui.cancelamentos->ui().BtAtualizarCancelamentos, QKeySequence(Qt::Key_F9));
    // The past decisions take the history's keys with Shift: the same two actions on the same kind of list.
    BindButtonKeys(ui.decisoes->ui().BtAtualizarDecisoes, QKeySequence(Qt::SHIFT | Qt::Key_F7));
    BindButtonKeys(ui.decisoes->ui().BtProdutosDecisao, QKeySequence(Qt::SHIFT | Qt::Key_F8));
}

} // namespace crivex
