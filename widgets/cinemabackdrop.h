#pragma once

#include <QWidget>

// The decorative backdrop of the empty video area: a diagonal gradient, a soft
// glow, two faint discs, a ring and a play symbol around a centre slightly
// above the middle. A sound that plays over it leaves the ring empty: the
// symbol would say it was paused.
class CinemaBackdrop : public QWidget
{
public:
    explicit CinemaBackdrop(QWidget *parent = nullptr);
    ~CinemaBackdrop() override;

    void setPlaySymbolShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool playSymbolShown = true;
};
