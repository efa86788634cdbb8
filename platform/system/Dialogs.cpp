/*
 * Routes message boxes and questions to whichever Dialogs implementation is in force for the
 * calling thread. current() makes that choice on each call from two plain pointers, one per thread
 * and one for the whole program, and falls back to a shared QtDialogs. QtDialogs opens real Qt
 * dialogs and waits for the user. ScriptedDialogs puts itself into the program-wide pointer while
 * it lives, notes each call in shown_ and takes its answers from one queue per kind of question,
 * which must be filled before the question is asked.
 */
#include "platform/system/Dialogs.h"

#include "platform/system/FontColourDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QtGlobal>

namespace crivex {

namespace {

Dialogs *installedDialogs = nullptr;
// One pointer per thread, so setting it leaves the other threads with the installed
// implementation.
thread_local Dialogs *threadDialogs = nullptr;

QtDialogs &qtDialogs()
{
    // Built on first use and kept until the program ends, so the reference stays valid for
    // callers.
    static QtDialogs dialogs;
    return dialogs;
}

} // namespace

Dialogs &Dialogs::current()
{
    if (threadDialogs)
        return *threadDialogs;
    return installedDialogs ? *installedDialogs : qtDialogs();
}

void Dialogs::installForThisThread(Dialogs *dialogs)
{
    threadDialogs = dialogs;
}

void Dialogs::install(Dialogs *dialogs)
{
    installedDialogs = dialogs;
}

// ---- Qt ----------------------------------------------------------------------------------------

QString QtDialogs::title()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Crivex") : name;
}

void QtDialogs::information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, title(), text, QMessageBox::Ok);
}

void QtDialogs::error(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, title(), text, QMessageBox::Ok);
}

void QtDialogs::acknowledge(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::Ok, parent);
    // The result is dropped, since OK is the only button.
    box.exec();
}

bool QtDialogs::confirm(QWidget *parent, const QString &text)
{
    // Yes is the default button, so Enter confirms. Any result other than Yes gives false.
    return QMessageBox::question(parent, title(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
           == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::inputText(QWidget *parent, const QString &caption,
                                            const QString &prompt, const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal,
                                               initial, &ok);
    // ok tells a cancelled dialog from an empty line accepted with OK; the latter is returned as
    // an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<FontChoice> QtDialogs::chooseFont(QWidget *parent, const FontChoice &initial)
{
    return ChooseFontAndColour(parent, title(), initial);
}

std::optional<QString> QtDialogs::saveFileName(QWidget *parent, const QString &caption,
                                              const QString &suggested, const QStringList &filters)
{
    // Preselects the first filter and receives the one the user picks. With no filters it starts
    // empty.
    QString chosenFilter = filters.value(0);
    QString path = QFileDialog::getSaveFileName(parent, caption, suggested,
                                                filters.join(QStringLiteral(";;")), &chosenFilter);
    if (path.isEmpty())
        return std::nullopt;
    // "Name (*.xlsx)": the extension between "*" and ")".
    const qsizetype star = chosenFilter.lastIndexOf(u'*');
    // For "Excel (*.xlsx)" the part between star and bracket is ".xlsx", so "report" becomes
    // "report.xlsx". With several patterns in one filter the last one counts, and "(*)" adds
    // nothing. A name that already has a suffix, such as "report.v2", is left as it is.
    const qsizetype close = chosenFilter.indexOf(u')', star);
    if (QFileInfo(path).suffix().isEmpty() && star >= 0 && close > star)
        path += chosenFilter.mid(star + 1, close - star - 1);
    return path;
}

// ---- scripted ----------------------------------------------------------------------------------

ScriptedDialogs::ScriptedDialogs() : previous_(installedDialogs)
{
    install(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Only undo our own installation; a later one that was not undone stays its owner's business.
    if (installedDialogs == this)
        install(previous_);
}

void ScriptedDialogs::queueConfirm(bool yes)
{
    // Each kind of question has its own queue, first in, first out. The order between kinds is not
    // tied to the queues; it can be read from shown().
    confirms_.push_back(yes);
}

void ScriptedDialogs::queueInputText(std::optional<QString> answer)
{
    inputs_.push_back(std::move(answer));
}

void ScriptedDialogs::queueFont(std::optional<FontChoice> answer)
{
    fonts_.push_back(std::move(answer));
}

void ScriptedDialogs::queueSaveFileName(std::optional<QString> path)
{
    savePaths_.push_back(std::move(path));
}

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const Shown &s : shown_)
        result << s.text;
    return result;
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList result;
    for (const Shown &s : shown_) {
        if (s.kind == kind)
            result << s.text;
    }
    return result;
}

QString ScriptedDialogs::lastText() const
{
    return shown_.empty() ? QString() : shown_.back().text;
}

int ScriptedDialogs::pendingAnswers() const
{
    // Zero at the end of a test means that every queued answer was asked for.
    return int(confirms_.size() + inputs_.size() + fonts_.size() + savePaths_.size());
}

void ScriptedDialogs::unanswered(const char *what, const QString &text) const
{
    // qFatal() ends the program, so the callers below go on to front() only when their queue holds
    // an answer.
    qFatal("ScriptedDialogs: %s without a queued answer: \"%s\"", what, qUtf8Printable(text));
}

void ScriptedDialogs::information(QWidget *, const QString &text)
{
    shown_.push_back({Kind::Information, text, QString()});
}

void ScriptedDialogs::error(QWidget *, const QString &text)
{
    shown_.push_back({Kind::Error, text, QString()});
}

void ScriptedDialogs::acknowledge(QWidget *, const QString &text)
{
    shown_.push_back({Kind::Acknowledge, text, QString()});
}

bool ScriptedDialogs::confirm(QWidget *, const QString &text)
{
    // Recorded before the queue is looked at, so shown_ lists the questions in the order they were
    // asked.
    shown_.push_back({Kind::Confirm, text, QString()});
    if (confirms_.empty())
        unanswered("confirmation", text);
    // Copied out first, because pop_front() destroys the element that front() refers to.
    const bool answer = confirms_.front();
    confirms_.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::inputText(QWidget *, const QString &caption,
                                                  const QString &prompt, const QString &initial)
{
    // The prompt is stored as the text and the caption beside it, so texts() returns prompts for
    // input dialogs.
    shown_.push_back({Kind::InputText, prompt, caption});
    inputInitials_ << initial;
    if (inputs_.empty())
        unanswered("input dialog", caption + QStringLiteral(" / ") + prompt);
    std::optional<QString> answer = inputs_.front();
    inputs_.pop_front();
    return answer;
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(QWidget *, const FontChoice &initial)
{
    // The font dialog has no message, so an empty text is recorded; the font it was opened with
    // goes to fontInitials_.
    shown_.push_back({Kind::ChooseFont, QString(), QString()});
    fontInitials_.push_back(initial);
    if (fonts_.empty())
        unanswered("font dialog", initial.font.toString());
    std::optional<FontChoice> answer = fonts_.front();
    fonts_.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::saveFileName(QWidget *, const QString &caption,
                                                   const QString &suggested, const QStringList &)
{
    // The filters are ignored and the queued path is returned unchanged: no extension is added
    // here, unlike in QtDialogs.
    shown_.push_back({Kind::SaveFile, suggested, caption});
    if (savePaths_.empty())
        unanswered("save dialog", caption + QStringLiteral(" / ") + suggested);
    std::optional<QString> answer = savePaths_.front();
    savePaths_.pop_front();
    return answer;
}

} // namespace crivex
