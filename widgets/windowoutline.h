#pragma once

#include <QWidget>

class QPainterPath;

// The thin outline around the frameless window's rounded body. It covers the
// whole window, ignores the mouse and stays above every other child.
class WindowOutline : public QWidget
{
public:
    explicit WindowOutline(QWidget *parent = nullptr);
    ~WindowOutline() override;

    // The rounded shape shared by the window body and its outline.
    static QPainterPath bodyShape(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;
};
