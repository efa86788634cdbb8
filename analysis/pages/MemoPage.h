#pragma once

#include "analysis/pages/ClientMemo.h"
#include "platform/system/Dialogs.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

namespace crivex {

class TKovaIBDatabase;

// The page "Memo": the client's memo in a rich-text editor, its status and the memo buttons.
class MemoPage : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        QPushButton *BtConsultar;
        QPushButton *BtSalvar;
        QPushButton *BtFontes;
        QPushButton *BtAbrir;
        QLabel *LMsg;
        QTextEdit *R1;
    };

    // The exact status text that marks changes not saved yet.
    static const QString Modified;

    explicit MemoPage(QWidget *parent);
    const Ui &ui() const { return ui_; }

    // "Abrir": the stored memo replaces the editor's content, unsaved changes or not. A load that
    // fails keeps unsaved changes (and the close question) instead of emptying the editor.
    void load(TKovaIBDatabase *supportDb, const QString &cpfCnpj);
    // "Salvar": LMsg gets the service's answer; a failure (an answer that is not the service's
    // confirmation included) propagates and leaves LMsg as it was. While the editor does not hold
    // the stored memo (its load failed, or nothing loaded it), the stored memo is loaded first and
    // the editor's text goes after it; when that load fails too, the analyst is asked before only
    // the editor's text replaces the stored memo. False when the analyst said no: nothing saved.
    bool save(TKovaIBDatabase *supportDb, const QString &cpfCnpj);
    // "Fontes": the chosen font and colour for the selection (or the insertion point); the last
    // choice is where the dialog starts next time.
    void chooseFont();
    // Lines at the end of the memo; a line holding CR LF becomes several paragraphs.
    void appendLines(const QStringList &lines);
    bool unsaved() const;

    // How long the page's exchanges may wait.
    void setTimeouts(const MemoTimeouts &timeouts) { timeouts_ = timeouts; }

private:
    // Before a save over a memo the editor did not begin from: the stored memo, then the editor's
    // text. False when it could not be loaded and the analyst chose not to replace it.
    bool putStoredMemoFirst(TKovaIBDatabase *supportDb, const QString &cpfCnpj);

    Ui ui_;
    // Changes kept through a failed load, while LMsg shows why the load failed.
    bool keptChanges_ = false;
    // The editor began from the stored memo: a load or a save succeeded since it was emptied.
    bool holdsStored_ = false;
    FontChoice font_;
    MemoTimeouts timeouts_;
};

} // namespace crivex
