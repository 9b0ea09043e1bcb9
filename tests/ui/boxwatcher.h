#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Watches for the tool's message boxes, records each one, and presses its OK button once
// closeWhen() holds (at once by default). It works inside the box's own event loop, where the
// test function itself cannot run.
class BoxWatcher : public QObject {
public:
    struct Box {
        QString text;
        QString title;
        QMessageBox::Icon icon;
        int buttons;
    };

    explicit BoxWatcher(std::function<bool()> closeWhen = [] { return true; })
        : m_closeWhen(std::move(closeWhen)) {
        qApp->installEventFilter(this);
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &BoxWatcher::closeWhenDue);
        m_poll.start();
    }

    QList<Box> boxes;
    int open = 0;     // boxes open now
    int mostOpen = 0; // most boxes open at once

    QStringList texts() const {
        QStringList out;
        for (const Box& b : boxes)
            out << b.text;
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show && !m_seen.contains(box)) {
            m_seen << box;
            boxes.append({box->text(), box->windowTitle(), box->icon(),
                          static_cast<int>(box->buttons().size())});
            mostOpen = std::max(mostOpen, ++open);
            connect(box, &QObject::destroyed, this, [this, box] {
                --open;
                m_seen.removeOne(box);
            });
        }
        return false;
    }

private:
    void closeWhenDue() {
        for (QMessageBox* box : m_seen)
            if (box->isVisible() && m_closeWhen())
                box->button(QMessageBox::Ok)->click();
    }

    std::function<bool()> m_closeWhen;
    QList<QMessageBox*> m_seen;
    QTimer m_poll;
};
