/*
 * Checks both implementations behind the Dialogs interface: ScriptedDialogs, which answers
 * questions from queues and records what was shown, and QtDialogs, which opens real modal dialogs.
 * The scripted tests queue their answers first, call through Dialogs::current() and then compare
 * the record. The Qt tests register a callback with whenDialogOpens before making the blocking
 * call; the callback copies what the dialog displays into locals and closes it, and the assertions
 * follow once the call returns. A question without a queued answer ends the process, so that case
 * runs in a child copy of this same executable, selected by an environment variable that main
 * reads first.
 */
#include "platform/system/Dialogs.h"
#include "tests/support/ModalDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/resource.h>

using namespace crivex;
using test::whenDialogOpens;

namespace {

// Carries the kind of question from the parent test to the child process. An empty or unset value
// means a normal test run.
const char childVariable[] = "CRIVEX_TST_DIALOGS_UNANSWERED";

// Answers a message box by clicking one of its standard buttons. A failed QVERIFY returns from
// this helper alone and not from the calling lambda, so callers keep it as their last step.
void clickMessageBoxButton(QWidget *dialog, QMessageBox::StandardButton which)
{
    auto *box = qobject_cast<QMessageBox *>(dialog);
    QVERIFY(box);
    // button() gives null when the box does not offer that standard button, so asking for No on a
    // box with only Ok fails the test here.
    QAbstractButton *button = box->button(which);
    QVERIFY(button);
    button->click();
}

// What a child process does when asked to meet an unanswered question.
int runUnansweredChild(const QByteArray &kind)
{
    // The expected abort should leave no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Nothing is queued on this object, so the first question below already has no answer to take.
    ScriptedDialogs dialogs;
    if (kind == "confirm")
        dialogs.confirm(nullptr, QStringLiteral("Deseja atualizar a lista agora?"));
    else if (kind == "input")
        dialogs.inputText(nullptr, QStringLiteral("Motivo"), QStringLiteral("Informe o motivo"),
                          QString());
    else
        dialogs.chooseFont(nullptr, FontChoice{});
    return 0; // not reached
}

} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void currentIsQtUnlessInstalled();
    void scriptedRestoresPrevious();
    void scriptedRecordsAndAnswers();
    void unansweredQuestionStopsTheTest_data();
    void unansweredQuestionStopsTheTest();

    void qtTitle();
    void qtMessageBoxes_data();
    void qtMessageBoxes();
    void qtConfirm_data();
    void qtConfirm();
    void qtInputText_data();
    void qtInputText();
    void qtChooseFont();
};

void TestDialogs::currentIsQtUnlessInstalled()
{
    QVERIFY(dynamic_cast<QtDialogs *>(&Dialogs::current()));
    {
        ScriptedDialogs scripted;
        QCOMPARE(&Dialogs::current(), static_cast<Dialogs *>(&scripted));
        // Installing null brings back the Qt implementation even while a ScriptedDialogs object is
        // alive.
        Dialogs::install(nullptr);
        QVERIFY(dynamic_cast<QtDialogs *>(&Dialogs::current()));
        // Put back so that the check after the block tests the end of the object's lifetime.
        // Without this line Qt would already be current and that check would prove nothing.
        Dialogs::install(&scripted);
    }
    QVERIFY(dynamic_cast<QtDialogs *>(&Dialogs::current()));
}

// Scripted objects nest: when the inner one ends, the outer one becomes current again, not the Qt
// default.
void TestDialogs::scriptedRestoresPrevious()
{
    ScriptedDialogs outer;
    {
        ScriptedDialogs inner;
        QCOMPARE(&Dialogs::current(), static_cast<Dialogs *>(&inner));
    }
    QCOMPARE(&Dialogs::current(), static_cast<Dialogs *>(&outer));
}

void TestDialogs::scriptedRecordsAndAnswers()
{
    ScriptedDialogs dialogs;
    dialogs.queueConfirm(true);
    dialogs.queueConfirm(false);
    dialogs.queueInputText(QStringLiteral("cliente sem restrições"));
    // An empty optional stands for a cancelled dialog, which differs from accepting an empty text.
    dialogs.queueInputText(std::nullopt);
    QFont arial(QStringLiteral("Arial"), 12);
    dialogs.queueFont(FontChoice{arial, QColor(Qt::red)});
    dialogs.queueFont(std::nullopt);
    // Two confirmations, two texts and two fonts make 6. The two messages shown below need no
    // answer, so the six questions alone bring the count to 0.
    QCOMPARE(dialogs.pendingAnswers(), 6);

    Dialogs &d = Dialogs::current();
    d.information(nullptr, QStringLiteral("Pedido não encontrado"));
    d.error(nullptr, QStringLiteral("Quantidade inválida"));
    QCOMPARE(d.confirm(nullptr, QStringLiteral("Confirma?")), true);
    QCOMPARE(d.confirm(nullptr, QStringLiteral("De novo?")), false);
    QCOMPARE(d.inputText(nullptr, QStringLiteral("Apto"), QStringLiteral("Observação"),
                         QStringLiteral("inicial")),
             std::optional<QString>(QStringLiteral("cliente sem restrições")));
    QCOMPARE(d.inputText(nullptr, QStringLiteral("Não Apto"), QStringLiteral("Motivo"), QString()),
             std::optional<QString>());
    const std::optional<FontChoice> chosen = d.chooseFont(nullptr, FontChoice{});
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->font, arial);
    QCOMPARE(chosen->colour, QColor(Qt::red));
    // Blue differs from the queued red, so the later check on fontInitials can tell the colour
    // passed in from the colour given as an answer.
    QVERIFY(!d.chooseFont(nullptr, FontChoice{arial, QColor(Qt::blue)}).has_value());
    QCOMPARE(dialogs.pendingAnswers(), 0);

    using Kind = ScriptedDialogs::Kind;
    const std::vector<ScriptedDialogs::Shown> &shown = dialogs.shown();
    // Two messages plus six questions give 8 entries. Checking the size first also keeps the loop
    // below inside the kinds array, which has 8 elements.
    QCOMPARE(shown.size(), size_t(8));
    const Kind kinds[] = {Kind::Information, Kind::Error,      Kind::Confirm,   Kind::Confirm,
                          Kind::InputText,   Kind::InputText,  Kind::ChooseFont, Kind::ChooseFont};
    for (size_t i = 0; i < shown.size(); ++i)
        QCOMPARE(shown[i].kind, kinds[i]);
    // For an input dialog the recorded text is the prompt, such as "Observação"; its caption is
    // kept apart and checked through shown[4], the first input after two messages and two
    // confirmations.
    QCOMPARE(dialogs.texts(),
             (QStringList{"Pedido não encontrado", "Quantidade inválida", "Confirma?", "De novo?",
                          "Observação", "Motivo", "", ""}));
    QCOMPARE(dialogs.texts(Kind::Confirm), (QStringList{"Confirma?", "De novo?"}));
    QCOMPARE(shown[4].caption, QStringLiteral("Apto"));
    QCOMPARE(dialogs.inputInitials(), (QStringList{"inicial", ""}));
    QCOMPARE(dialogs.fontInitials().size(), size_t(2));
    QCOMPARE(dialogs.fontInitials()[1].font, arial);
    QCOMPARE(dialogs.fontInitials()[1].colour, QColor(Qt::blue));
    QCOMPARE(dialogs.lastText(), QString());

    dialogs.clearShown();
    QCOMPARE(dialogs.shown().size(), size_t(0));
}

void TestDialogs::unansweredQuestionStopsTheTest_data()
{
    // The kind column is the value handed to the child, and named is what its output must contain.
    // The font question has no text of its own, so its row looks for "font dialog".
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("confirm") << QByteArray("confirm") << "Deseja atualizar a lista agora?";
    QTest::newRow("input") << QByteArray("input") << "Informe o motivo";
    QTest::newRow("font") << QByteArray("font") << "font dialog";
}

void TestDialogs::unansweredQuestionStopsTheTest()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, named);

    QProcess child;
    // Starts from the parent's environment, so the child keeps the same display and library
    // settings and differs only by the added variable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QString::fromLatin1(kind));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    // Fails if the child cannot start or is still running after 30 seconds.
    QVERIFY(child.waitForFinished(30000));
    // Both streams are joined, so the check does not depend on which one the message was written
    // to.
    const QString output = QString::fromUtf8(child.readAllStandardError() + child.readAllStandardOutput());
    // The child returns 0 if its question comes back normally, so a normal exit with code 0 is the
    // one outcome that fails. An abort counts as CrashExit.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(named), qPrintable(output));
}

void TestDialogs::qtTitle()
{
    const QString before = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZEL"));
    QCOMPARE(QtDialogs::title(), QStringLiteral("ZEL"));
    QGuiApplication::setApplicationDisplayName(before);
}

void TestDialogs::qtMessageBoxes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << "information" << int(QMessageBox::Information);
    QTest::newRow("error") << "error" << int(QMessageBox::Critical);
    QTest::newRow("acknowledge") << "acknowledge" << int(QMessageBox::Question);
}

void TestDialogs::qtMessageBoxes()
{
    QFETCH(QString, kind);
    QFETCH(int, icon);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ZEL"));
    QString title, text;
    bool onlyOk = false;
    // No QMessageBox icon has the value -1, so the comparison fails if the callback never ran.
    int shownIcon = -1;
    whenDialogOpens([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        shownIcon = int(box->icon());
        // One button in total, and that button being Ok, together rule out any other choice.
        onlyOk = box->buttons().size() == 1 && box->button(QMessageBox::Ok);
        clickMessageBoxButton(dialog, QMessageBox::Ok);
    });
    if (kind == QLatin1String("error"))
        QtDialogs().error(nullptr, QStringLiteral("Pedido não encontrado"));
    else if (kind == QLatin1String("acknowledge"))
        QtDialogs().acknowledge(nullptr, QStringLiteral("Pedido não encontrado"));
    else
        QtDialogs().information(nullptr, QStringLiteral("Pedido não encontrado"));
    QCOMPARE(title, QStringLiteral("ZEL"));
    QCOMPARE(text, QStringLiteral("Pedido não encontrado"));
    QCOMPARE(shownIcon, icon);
    QVERIFY(onlyOk);
}

void TestDialogs::qtConfirm_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("expected");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TestDialogs::qtConfirm()
{
    QFETCH(int, button);
    QFETCH(bool, expected);
    QString text;
    whenDialogOpens([&](QWidget *dialog) {
        // The cast is tested before text() is read; for any other kind of dialog the helper below
        // reports the failure.
        text = qobject_cast<QMessageBox *>(dialog) ? qobject_cast<QMessageBox *>(dialog)->text()
                                                   : QString();
        clickMessageBoxButton(dialog, QMessageBox::StandardButton(button));
    });
    QCOMPARE(QtDialogs().confirm(nullptr, QStringLiteral("Deseja atualizar a lista agora?")),
             expected);
    QCOMPARE(text, QStringLiteral("Deseja atualizar a lista agora?"));
}

void TestDialogs::qtInputText_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("ok") << true << std::optional<QString>(QStringLiteral("novo texto"));
    QTest::newRow("cancel") << false << std::optional<QString>();
}

void TestDialogs::qtInputText()
{
    QFETCH(bool, accept);
    QFETCH(std::optional<QString>, expected);
    QString caption, label, initial;
    whenDialogOpens([&](QWidget *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        QVERIFY(input);
        caption = input->windowTitle();
        label = input->labelText();
        // Read before the next line replaces the text, otherwise the initial value would be lost.
        initial = input->textValue();
        // Set in both rows: accepting must return "novo texto", while cancelling must discard it
        // and give an empty optional.
        input->setTextValue(QStringLiteral("novo texto"));
        accept ? input->accept() : input->reject();
    });
    QCOMPARE(QtDialogs().inputText(nullptr, QStringLiteral("Apto"), QStringLiteral("Observação"),
                                   QStringLiteral("inicial")),
             expected);
    QCOMPARE(caption, QStringLiteral("Apto"));
    QCOMPARE(label, QStringLiteral("Observação"));
    QCOMPARE(initial, QStringLiteral("inicial"));
}

void TestDialogs::qtChooseFont()
{
    QFont initial = QApplication::font();
    initial.setPointSize(17);
    int shownSize = 0;
    QString shownColour;
    QStringList colours;
    whenDialogOpens([&](QWidget *dialog) {
        // The font dialog and the colour box are looked up as children of the dialog that opened,
        // so accept and reject are called on that outer dialog and not on the QFontDialog inside
        // it.
        auto *fonts = dialog->findChild<QFontDialog *>();
        auto *colour = dialog->findChild<QComboBox *>(QStringLiteral("Cor"));
        QVERIFY(fonts && colour);
        shownSize = fonts->currentFont().pointSize();
        shownColour = colour->currentText();
        for (int i = 0; i < colour->count(); ++i)
            colours << colour->itemText(i);
        qobject_cast<QDialog *>(dialog)->reject();
    });
    // The colour (128, 0, 0) is one of the 16 listed, so the box opens on "Marrom". Rejecting must
    // yield no choice at all.
    QVERIFY(!QtDialogs().chooseFont(nullptr, FontChoice{initial, QColor(0x80, 0, 0)}).has_value());
    QCOMPARE(shownSize, 17);
    QCOMPARE(shownColour, QStringLiteral("Marrom"));
    QCOMPARE(colours.size(), 16);

    // A colour of its own joins the list; the chosen one comes back with the font.
    whenDialogOpens([&](QWidget *dialog) {
        auto *colour = dialog->findChild<QComboBox *>(QStringLiteral("Cor"));
        QVERIFY(colour);
        shownColour = colour->currentText();
        colour->setCurrentIndex(colour->findText(QStringLiteral("Vermelho")));
        qobject_cast<QDialog *>(dialog)->accept();
    });
    // The colour (1, 2, 3) matches no listed entry, so the box opens on "Personalizada". The
    // callback then picks "Vermelho", so the result holds (255, 0, 0) with the size still 17.
    const std::optional<FontChoice> chosen = QtDialogs().chooseFont(nullptr, FontChoice{initial, QColor(1, 2, 3)});
    QVERIFY(chosen.has_value());
    QCOMPARE(shownColour, QStringLiteral("Personalizada"));
    QCOMPARE(chosen->font.pointSize(), 17);
    QCOMPARE(chosen->colour, QColor(255, 0, 0));
}

int main(int argc, char **argv)
{
    // Must come before the tests start: a child that missed this branch would run the whole suite
    // and start further children of its own.
    const QByteArray child = qgetenv(childVariable);
    if (!child.isEmpty())
        return runUnansweredChild(child);
    QApplication app(argc, argv);
    TestDialogs test;
    // qExec returns non-zero when tests fail, which becomes the exit code of the process.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
