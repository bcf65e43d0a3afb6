#pragma once
// A label for a path or a name of any length. It asks its layout for little
// width, so a long path never widens its window; it draws as much of the text
// as fits with the middle elided, and while it is elided the whole text is its
// tooltip. text() stays the whole text.
#include <QLabel>

namespace corvane::ui {

class PathLabel : public QLabel {
public:
    explicit PathLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text as drawn in the label's present width.
    QString shownText() const;
    // The tooltip the label shows: the whole text while it is elided, else its own tooltip.
    QString effectiveToolTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace corvane::ui
