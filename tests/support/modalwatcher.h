#pragma once

// Header only: it needs Qt Widgets, which the support library does not link.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Offers each modal widget that becomes active while the watcher lives to
// take, until take accepts it (returns true after acting on it). Polled,
// because a modal dialog runs its own event loop: the code that opened it
// gets control back only once it closes.
class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<bool(QWidget *)> take)
        : take(std::move(take))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] { offer(); });
        poll.start(10);
    }

private:
    void offer()
    {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (modal && modal != handled && take(modal))
            handled = modal;
    }

    std::function<bool(QWidget *)> take;
    QTimer poll;
    QPointer<QWidget> handled;
};
