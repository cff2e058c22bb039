#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <type_traits>

// Drives the modal dialog that the code under test opens next. Armed before the call that
// opens it, the driver looks once, as soon as the event loop turns (inside the dialog's
// exec): a dialog of the wanted kind is handed to `act`; whatever modal window is still open
// afterwards is closed, so that a test fails instead of hanging. The pending look is a timer
// the driver owns: it dies with the driver and never fires inside a later test.
class ModalDriver {
public:
    ModalDriver()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
    }
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    // Arms the driver; arming again replaces a look that has not happened yet.
    template <typename Dialog = QDialog>
    void whenOpens(std::function<void(std::type_identity_t<Dialog> *)> act = {})
    {
        m_looked = m_seen = false;
        m_title.clear();
        m_act = [act = std::move(act)](QWidget *modal) {
            auto *dialog = qobject_cast<Dialog *>(modal);
            if (dialog && act)
                act(dialog);
            return dialog != nullptr;
        };
        m_timer.start();
    }

    // Lets the event loop turn until the driver has looked; for calls that open no dialog.
    bool settle() { return QTest::qWaitFor([this] { return m_looked; }); }

    bool seen() const { return m_seen; }      // a dialog of the wanted kind was open
    QString title() const { return m_title; } // its window title, "" when none was seen

private:
    void look()
    {
        m_looked = true;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        const QPointer<QWidget> guard(modal);
        const QString title = modal->windowTitle(); // before `act` closes it
        m_seen = m_act(modal);
        if (m_seen)
            m_title = title;
        if (guard && guard->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                dialog->reject();
            else
                guard->close();
        }
    }

    QTimer m_timer;
    std::function<bool(QWidget *)> m_act; // true when the modal window was of the wanted kind
    bool m_looked = false;
    bool m_seen = false;
    QString m_title;
};

// Runs `trigger`, handing the modal dialog it opens to `act`; returns the dialog's title, ""
// when no such dialog opened.
template <typename Dialog = QDialog>
QString DriveModal(const std::function<void()> &trigger, std::function<void(std::type_identity_t<Dialog> *)> act = {})
{
    ModalDriver driver;
    driver.whenOpens<Dialog>(std::move(act));
    trigger();
    return driver.title();
}
