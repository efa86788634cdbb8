#pragma once

#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

#include <memory>
#include <vector>

class QChart;
class QGraphicsScene;
class QTextDocument;

namespace crivex {

class AgeingChart;
class BehaviourPanel;

// The analysis window's ageing and behaviour charts drawn again for the credit sheet at the
// page's size, into the page itself (as lines and text, sharp at any zoom and every label whole),
// from what the window's charts hold now. The window's own charts are only read.
class SheetCharts : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    enum Chart { Ageing, Behaviour };

    SheetCharts(const AgeingChart &ageing, const BehaviourPanel &behaviour);
    ~SheetCharts() override;

    // The chart's place in the sheet's HTML, or the window's note when it shows one instead of
    // the chart (nothing owed, a branch that did not answer); empty when it shows neither.
    QString html(Chart chart) const;
    // The charts in the places html() marked; the document draws them from then on, and only
    // while this lives.
    void install(QTextDocument &document);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

private:
    struct Drawn {
        std::unique_ptr<QGraphicsScene> scene; // owns the chart
        QChart *chart = nullptr;
        QSizeF millimetres;
        QString note;
        bool noteIsFailure = false;
    };

    std::vector<Drawn> charts_;
};

} // namespace crivex
