#pragma once

#include <QGridLayout>
#include <QList>

// The layout of a control bar: the leading buttons, the seek slider, the
// time and the trailing controls in one row while they fit at their least
// widths; in a narrower bar the seek slider and the time take a row of
// their own above the buttons, so that every control stays whole.
class ControlBarLayout : public QGridLayout
{
public:
    ControlBarLayout(QWidget *bar, const QList<QWidget *> &leading, QWidget *seek, QWidget *time,
                     const QList<QWidget *> &trailing);
    ~ControlBarLayout() override;

    // Arranges the controls for a bar of that width and returns the height
    // they need there.
    int arrange(int width);

private:
    void place(bool stack);
    QList<QWidget *> inRowOrder() const;
    // The least width of the shown controls in one row, with the margins.
    int oneRowWidth() const;

    QList<QWidget *> leading;
    QWidget *seek;
    QWidget *time;
    QList<QWidget *> trailing;
    bool stacked = false;
};
