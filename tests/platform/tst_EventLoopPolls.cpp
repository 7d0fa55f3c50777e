#include "platform/EventLoopPolls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <unistd.h>

// With busy polls limited, passes that must not wait skip asking the descriptors most of the time; what
// the window lives on must still arrive on every pass, and a descriptor's data soon after.
class TestEventLoopPolls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EventLoopPolls::limitBusyPolls();
        EventLoopPolls::limitBusyPolls(); // a second call changes nothing
        if (!EventLoopPolls::busyPollsLimited())
            QSKIP("the event loop here is not GLib's");
    }

    // A burst of passes, as a run makes between its files: an event posted before each pass is delivered
    // by that very pass, and so is a timer that is due.
    void postedEventsAndTimersComeOnEveryPass()
    {
        int delivered = 0;
        for (int pass = 0; pass < 2000; ++pass) {
            QMetaObject::invokeMethod(
                this, [&] { ++delivered; }, Qt::QueuedConnection);
            QCoreApplication::processEvents();
            QCOMPARE(delivered, pass + 1);
        }
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        QCoreApplication::processEvents();
        QVERIFY(fired);
    }

    // Data on a pipe reaches its notifier during a burst of passes that never wait, and a pass that waits
    // for events is woken by it at once.
    void descriptorsAreStillAsked()
    {
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        QSocketNotifier notifier(pipeEnds[0], QSocketNotifier::Read);
        int activations = 0;
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            char byte;
            QCOMPARE(::read(pipeEnds[0], &byte, 1), ssize_t(1));
            ++activations;
        });

        for (int round = 1; round <= 3; ++round) {
            QCoreApplication::processEvents(); // the burst is under way: the last ask was just now
            QCOMPARE(::write(pipeEnds[1], "x", 1), ssize_t(1));
            const QDeadlineTimer deadline(10'000);
            while (activations < round && !deadline.hasExpired())
                QCoreApplication::processEvents();
            QCOMPARE(activations, round);
        }

        QCOMPARE(::write(pipeEnds[1], "x", 1), ssize_t(1));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(activations, 4);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }
};

QTEST_GUILESS_MAIN(TestEventLoopPolls)
#include "tst_EventLoopPolls.moc"
