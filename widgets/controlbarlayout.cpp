/*
 * Arranges a bar's controls in one, two or three rows, depending on the width. rowsFor makes that
 * choice for the height queries and for setGeometry alike, so the height reported for a width
 * matches the rows laid out in it. The items live in four members, which all() joins into the
 * single order that Qt's index-based calls use. Hidden controls take neither width nor spacing.
 */
#include "controlbarlayout.h"

#include <QLayoutItem>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The layout owns these wrappers and deletes them in its destructor; the widgets themselves are
// not deleted with them.
QList<QLayoutItem *> itemsOf(const QList<QWidget *> &widgets)
{
    QList<QLayoutItem *> items;
    for (QWidget *widget : widgets)
        items.append(new QWidgetItem(widget));
    return items;
}

// Drops hidden widgets, which report themselves empty, and the null that seek or time becomes once
// taken out.
QList<QLayoutItem *> shown(const QList<QLayoutItem *> &items)
{
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : items) {
        if (item && !item->isEmpty())
            visible.append(item);
    }
    return visible;
}

// The width a control keeps wherever it stands: its preferred width within
// its least and greatest.
int keptWidth(const QLayoutItem *item)
{
    return std::clamp(item->sizeHint().width(), item->minimumSize().width(), item->maximumSize().width());
}

} // namespace

ControlBarLayout::ControlBarLayout(QWidget *bar, const QList<QWidget *> &buttons, QWidget *seek, QWidget *time,
                                   const QList<QWidget *> &volume)
    : QLayout(bar)
    , buttons(itemsOf(buttons))
    , seek(new QWidgetItem(seek))
    , time(new QWidgetItem(time))
    , volume(itemsOf(volume))
{
    // The parameters hide the members of the same name here; all() reads the members, which are
    // filled by now.
    for (QLayoutItem *item : all())
        addChildWidget(item->widget());
}

ControlBarLayout::~ControlBarLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ControlBarLayout::setRowSpacing(int spacing)
{
    rowSpacing = spacing;
    invalidate();
}

void ControlBarLayout::addItem(QLayoutItem *item)
{
    volume.append(item);
    invalidate();
}

QList<QLayoutItem *> ControlBarLayout::all() const
{
    QList<QLayoutItem *> items = buttons;
    for (QLayoutItem *item : {seek, time}) {
        if (item)
            items.append(item);
    }
    return items + volume;
}

int ControlBarLayout::count() const
{
    return int(all().size());
}

QLayoutItem *ControlBarLayout::itemAt(int index) const
{
    // Null past the end, which is how Qt's loops over a layout know to stop.
    return all().value(index);
}

QLayoutItem *ControlBarLayout::takeAt(int index)
{
    QLayoutItem *item = all().value(index);
    if (!item)
        return nullptr;
    // The item is in one place at most; removing it from a list without it does nothing. The
    // caller owns it afterwards.
    buttons.removeOne(item);
    volume.removeOne(item);
    if (item == seek)
        seek = nullptr;
    if (item == time)
        time = nullptr;
    invalidate();
    return item;
}

Qt::Orientations ControlBarLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool ControlBarLayout::hasHeightForWidth() const
{
    return true;
}

ControlBarLayout::Row ControlBarLayout::oneRow() const
{
    return Row{buttons, seek, QList<QLayoutItem *>{time} + volume};
}

QList<ControlBarLayout::Row> ControlBarLayout::rowsFor(int width) const
{
    if (leastWidth(oneRow()) <= width)
        return {oneRow()};
    const Row seekRow{{}, seek, {time}};
    const Row rest{buttons, nullptr, volume};
    if (leastWidth(rest) <= width)
        return {seekRow, rest};
    // The last resort, returned without checking that it fits.
    return {seekRow, Row{buttons, nullptr, {}}, Row{{}, nullptr, volume}};
}

int ControlBarLayout::leastWidth(const Row &row) const
{
    const QList<QLayoutItem *> fixed = shown(row.start + row.end);
    int width = 0;
    for (const QLayoutItem *item : fixed)
        width += keptWidth(item);
    // Counts the controls, for the gaps between them: three of 30 and a slider of at least 80,
    // with spacing 6 and side margins of 8, need 90 + 80 + 18 + 16 = 204.
    int parts = int(fixed.size());
    if (row.stretch && !row.stretch->isEmpty()) {
        width += row.stretch->minimumSize().width();
        ++parts;
    }
    const QMargins margins = contentsMargins();
    return width + std::max(0, parts - 1) * std::max(0, spacing()) + margins.left() + margins.right();
}

int ControlBarLayout::rowHeight(const Row &row) const
{
    int tallest = 0;
    for (const QLayoutItem *item : shown(row.start + QList<QLayoutItem *>{row.stretch} + row.end))
        tallest = std::max({tallest, item->sizeHint().height(), item->minimumSize().height()});
    return tallest;
}

int ControlBarLayout::rowsHeight(const QList<Row> &rows) const
{
    int total = 0;
    int filled = 0;
    for (const Row &row : rows) {
        // A row with everything hidden adds no spacing either: heights 32, 0 and 24 with a row
        // spacing of 4 make 60.
        if (const int height = rowHeight(row); height > 0) {
            total += height;
            ++filled;
        }
    }
    return total + std::max(0, filled - 1) * rowSpacing;
}

int ControlBarLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return rowsHeight(rowsFor(width)) + margins.top() + margins.bottom();
}

QSize ControlBarLayout::sizeHint() const
{
    // One row, with the slider at its preferred width instead of its least.
    int width = leastWidth(oneRow());
    if (seek && !seek->isEmpty())
        width += std::max(0, seek->sizeHint().width() - seek->minimumSize().width());
    return QSize(width, heightForWidth(width));
}

QSize ControlBarLayout::minimumSize() const
{
    int width = 0;
    // Width 0 asks for the narrowest division. The height below may still be that of fewer rows:
    // if the seek row needs 250, buttons and volume needing 190 together fit side by side.
    for (const Row &row : rowsFor(0))
        width = std::max(width, leastWidth(row));
    return QSize(width, heightForWidth(width));
}

void ControlBarLayout::setGeometry(const QRect &rect)
{
    // Stores the rectangle that geometry() returns, which place needs for mirroring.
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<Row> rows = rowsFor(rect.width());
    // The rows keep together in the middle of the bar's height.
    int top = area.top() + std::max(0, (area.height() - rowsHeight(rows)) / 2);
    for (const Row &row : rows) {
        const int height = rowHeight(row);
        if (height <= 0)
            continue;
        place(row, QRect(area.left(), top, area.width(), height));
        top += height + rowSpacing;
    }
}

void ControlBarLayout::place(const Row &row, const QRect &band) const
{
    const int gap = std::max(0, spacing());
    int left = band.left();
    for (QLayoutItem *item : shown(row.start)) {
        place(item, QRect(left, band.top(), keptWidth(item), band.height()));
        left += keptWidth(item) + gap;
    }
    // The edge just past the band, as QRect::right() is the last pixel inside it. Going backwards
    // from there keeps the listed order, with the last item at the edge.
    int right = band.right() + 1;
    const QList<QLayoutItem *> end = shown(row.end);
    for (auto it = end.crbegin(); it != end.crend(); ++it) {
        right -= keptWidth(*it);
        place(*it, QRect(right, band.top(), keptWidth(*it), band.height()));
        right -= gap;
    }
    // Both edges have already moved a gap past their neighbours, so the slider fills exactly what
    // is between; in too narrow a band it gets width 0.
    if (row.stretch && !row.stretch->isEmpty())
        place(row.stretch, QRect(left, band.top(), std::max(0, right - left), band.height()));
}

void ControlBarLayout::place(QLayoutItem *item, const QRect &rect) const
{
    // Mirrored for right-to-left languages, as Qt's own layouts are.
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    // In a bar 200 wide starting at 0, an item at 10 of width 30 goes to 160 when mirrored.
    item->setGeometry(QStyle::visualRect(direction, geometry(), rect));
}
