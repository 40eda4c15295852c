#pragma once
// What several tests of the platform share: a form that counts its loads and may refuse its close box, and the
// real modal dialog acted on as soon as it shows.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

#include "platform/Form.h"

class ProbeForm : public platform::Form {
    Q_OBJECT
public:
    using Form::Form;
    static inline int loads = 0;
    bool refuseClose = false;
    void Form_Load() override { ++loads; }

protected:
    bool Form_QueryUnload() override { return !refuseClose; }
};

// Runs `act` on the modal dialog as soon as it shows (the real dialog, not a scripted answer).
inline void onModalDialog(std::function<void(QDialog*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}
