#pragma once

#include <QWidget>

// The decorative backdrop of the empty video area: a diagonal gradient, a soft
// glow, two faint discs, a ring and a play symbol around a centre slightly
// above the middle.
class CinemaBackdrop : public QWidget
{
public:
    explicit CinemaBackdrop(QWidget *parent = nullptr);
    ~CinemaBackdrop() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
