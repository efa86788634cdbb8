#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace crivex {

// A font and the colour of its text, as the font dialog chooses them.
struct FontChoice {
    QFont font;
    QColor colour;
};

// Every message box and dialog of the system is reached through this interface, so that the
// widget code can be driven by tests that answer the questions.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An information box with a single OK button.
    virtual void information(QWidget *parent, const QString &text) = 0;
    // An error box (the error icon) with a single OK button.
    virtual void error(QWidget *parent, const QString &text) = 0;
    // A confirmation-style box (the question icon) with a single OK button.
    virtual void acknowledge(QWidget *parent, const QString &text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // A one-line input dialog; nothing when cancelled.
    virtual std::optional<QString> inputText(QWidget *parent, const QString &caption,
                                             const QString &prompt, const QString &initial) = 0;
    // The font dialog with the text colour; nothing when cancelled.
    virtual std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) = 0;
    // Where to save a file: the suggested path first, filters as Qt writes them
    // ("Pasta de trabalho do Excel (*.xlsx)"); nothing when cancelled. The path carries the chosen
    // filter's extension when the user typed none.
    virtual std::optional<QString> saveFileName(QWidget *parent, const QString &caption,
                                                const QString &suggested, const QStringList &filters) = 0;

    // The calling thread's own implementation, else the installed one, else the Qt one.
    static Dialogs &current();
    // Not owned; nullptr restores the Qt one.
    static void install(Dialogs *dialogs);
    // For the calling thread only, ahead of the installed one: a worker thread has no window to
    // show a box on, so its boxes go to one that keeps them for the window's thread. Not owned;
    // nullptr removes it.
    static void installForThisThread(Dialogs *dialogs);
};

// QMessageBox, QInputDialog and a QFontDialog with a colour list (FontColourDialog), titled with
// the application's display name.
class QtDialogs final : public Dialogs {
public:
    void information(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;
    void acknowledge(QWidget *parent, const QString &text) override;
    bool confirm(QWidget *parent, const QString &text) override;
    std::optional<QString> inputText(QWidget *parent, const QString &caption,
                                     const QString &prompt, const QString &initial) override;
    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override;
    std::optional<QString> saveFileName(QWidget *parent, const QString &caption,
                                        const QString &suggested, const QStringList &filters) override;

    // The application's display name, or "Crivex" when it has none.
    static QString title();
};

// For tests: installs itself for its lifetime (the previous one comes back afterwards), records
// everything shown in order, and answers the questions from queues the test fills. A question
// without a queued answer is a scripting fault of the test: it stops the test program with a
// message naming the question, so that it can never pass unnoticed.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Information, Error, Acknowledge, Confirm, InputText, ChooseFont, SaveFile };
    struct Shown {
        Kind kind;
        QString text;    // the message, the question or the input prompt ("" for the font dialog)
        QString caption; // the input or save dialog's caption, else ""
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void queueConfirm(bool yes);
    void queueInputText(std::optional<QString> answer); // nullopt: the user cancels
    void queueFont(std::optional<FontChoice> answer);   // nullopt: the user cancels
    void queueSaveFileName(std::optional<QString> path); // nullopt: the user cancels

    const std::vector<Shown> &shown() const { return shown_; }
    QStringList texts() const;                 // the texts of shown(), in order
    QStringList texts(Kind kind) const;        // only those of one kind
    QString lastText() const;                  // "" when nothing was shown
    void clearShown() { shown_.clear(); }
    // Answers queued but not asked for yet.
    int pendingAnswers() const;

    // The initial values the input and font dialogs were opened with, in order.
    const QStringList &inputInitials() const { return inputInitials_; }
    const std::vector<FontChoice> &fontInitials() const { return fontInitials_; }

    void information(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;
    void acknowledge(QWidget *parent, const QString &text) override;
    bool confirm(QWidget *parent, const QString &text) override;
    std::optional<QString> inputText(QWidget *parent, const QString &caption,
                                     const QString &prompt, const QString &initial) override;
    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override;
    // Records the suggested path as the shown text.
    std::optional<QString> saveFileName(QWidget *parent, const QString &caption,
                                        const QString &suggested, const QStringList &filters) override;

private:
    [[noreturn]] void unanswered(const char *what, const QString &text) const;

    Dialogs *previous_;
    std::vector<Shown> shown_;
    std::deque<bool> confirms_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<std::optional<FontChoice>> fonts_;
    std::deque<std::optional<QString>> savePaths_;
    QStringList inputInitials_;
    std::vector<FontChoice> fontInitials_;
};

} // namespace crivex
