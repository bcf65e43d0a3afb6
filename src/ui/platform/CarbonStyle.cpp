#include "ui/platform/CarbonStyle.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace corvane::ui {

namespace {

// Fusion draws the box of a check box (and of a checkable list row) and the
// ring of a radio button with an outline a little darker than the window
// colour, on the base colour: on the dark palette an unticked box is then
// invisible. The indicators are drawn as Fusion draws them, but with an
// outline taken from a light grey, so that they stand out on the window and
// on the base colour alike; the tick and the dot keep their colours.
class CarbonIndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The option copied whole (a button's or a list row's), its window
        // colour replaced: Fusion's outline is that colour made 40 % darker.
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton copy(*button);
            drawLightOutlined(element, copy, painter, widget);
        } else if (const auto* row = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
            QStyleOptionViewItem copy(*row);
            drawLightOutlined(element, copy, painter, widget);
        } else {
            QStyleOption copy(*option);
            drawLightOutlined(element, copy, painter, widget);
        }
    }

private:
    void drawLightOutlined(PrimitiveElement element, QStyleOption& option, QPainter* painter,
                           const QWidget* widget) const {
        option.palette.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
        QProxyStyle::drawPrimitive(element, &option, painter, widget);
    }
};

} // namespace

bool applyCarbonStyle(QApplication& app) {
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion) return false;
    app.setStyle(new CarbonIndicatorStyle(fusion));
    QPalette p;
    const QColor base(0x2B, 0x2B, 0x2B), window(0x35, 0x35, 0x35), text(0xE6, 0xE6, 0xE6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x6E, 0x99));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    app.setPalette(p);
    app.setStyleSheet(QStringLiteral("QToolTip { color: #e6e6e6; background-color: #353535; border: 1px solid #555; }"));
    return true;
}

} // namespace corvane::ui
