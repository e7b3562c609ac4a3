#include "controlbarlayout.h"

#include <QWidget>

#include <algorithm>

ControlBarLayout::ControlBarLayout(QWidget *bar, const QList<QWidget *> &leading, QWidget *seek, QWidget *time,
                                   const QList<QWidget *> &trailing)
    : QGridLayout(bar)
    , leading(leading)
    , seek(seek)
    , time(time)
    , trailing(trailing)
{
    // The seek slider's column takes what the others leave, in both arrangements.
    setColumnStretch(int(leading.size()), 1);
    place(false);
}

ControlBarLayout::~ControlBarLayout() = default;

int ControlBarLayout::arrange(int width)
{
    const bool stack = width < oneRowWidth();
    if (stack != stacked)
        place(stack);
    return sizeHint().height();
}

void ControlBarLayout::place(bool stack)
{
    // Columns: the leading controls, the seek slider, the time, the
    // trailing controls. Stacked, the slider spans the leading columns and
    // its own, the time the trailing ones and its own, in the row above.
    const int seekColumn = int(leading.size());
    const int buttonRow = stack ? 1 : 0;
    for (QWidget *widget : inRowOrder())
        removeWidget(widget);
    for (int i = 0; i < leading.size(); ++i)
        addWidget(leading.at(i), buttonRow, i);
    addWidget(seek, 0, stack ? 0 : seekColumn, 1, stack ? seekColumn + 1 : 1);
    addWidget(time, 0, seekColumn + 1, 1, stack ? int(trailing.size()) + 1 : 1);
    for (int i = 0; i < trailing.size(); ++i)
        addWidget(trailing.at(i), buttonRow, seekColumn + 2 + i);
    stacked = stack;
}

QList<QWidget *> ControlBarLayout::inRowOrder() const
{
    return leading + QList<QWidget *>{seek, time} + trailing;
}

int ControlBarLayout::oneRowWidth() const
{
    int width = 0;
    int shown = 0;
    for (const QWidget *widget : inRowOrder()) {
        if (widget->isHidden())
            continue;
        width += std::min(std::max(widget->minimumWidth(), widget->minimumSizeHint().width()), widget->maximumWidth());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    return width + std::max(0, shown - 1) * horizontalSpacing() + margins.left() + margins.right();
}
