#pragma once

#include <QLayout>
#include <QList>

// The layout of a control bar: the buttons, the seek slider, the time and
// the volume controls in one row while they fit at their least widths.
// In a narrower bar the seek slider and the time take a row of their own
// above the buttons and the volume, and where even those do not fit side
// by side, the volume takes a third row: every control stays whole. The
// seek slider takes the width the others leave; rows without it put the
// buttons at the start and the volume at the end.
class ControlBarLayout : public QLayout
{
public:
    ControlBarLayout(QWidget *bar, const QList<QWidget *> &buttons, QWidget *seek, QWidget *time,
                     const QList<QWidget *> &volume);
    ~ControlBarLayout() override;

    // Between rows; spacing() is between the controls of a row.
    void setRowSpacing(int spacing);

    // A later item goes after the volume controls.
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // One row: items at its start, the item that takes the width left (or
    // none, leaving it empty), items at its end.
    struct Row
    {
        QList<QLayoutItem *> start;
        QLayoutItem *stretch = nullptr;
        QList<QLayoutItem *> end;
    };
    QList<QLayoutItem *> all() const;
    Row oneRow() const;
    // One row where it fits, else the seek row above the rest, in one row
    // or two.
    QList<Row> rowsFor(int width) const;
    int leastWidth(const Row &row) const;
    int rowHeight(const Row &row) const;
    // The rows' heights with the spacing between them, without the margins.
    int rowsHeight(const QList<Row> &rows) const;
    void place(const Row &row, const QRect &band) const;
    void place(QLayoutItem *item, const QRect &rect) const;

    QList<QLayoutItem *> buttons;
    QLayoutItem *seek;
    QLayoutItem *time;
    QList<QLayoutItem *> volume;
    int rowSpacing = 0;
};
