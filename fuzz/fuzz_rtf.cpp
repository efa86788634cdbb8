// The RTF reader of the memo editor, and the writer's answer to what it read.
#include "fuzz/FuzzInput.h"
#include "platform/rtf/Rtf.h"

#include <QGuiApplication>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts and text layout need a GUI application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument document;
    crivex::readRtf(crivex::fuzz::inputBytes(data, size), document);
    // What was read is written so that it reads back as the same text.
    QTextDocument again;
    crivex::readRtf(crivex::writeRtf(document), again);
    if (again.toPlainText() != document.toPlainText())
        __builtin_trap();
    return 0;
}
