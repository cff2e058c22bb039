// The statistics' pass over a period: the vector registers it clears.

#include "platform/db/PeriodExpenses.h"

#include <QHash>
#include <QtTest>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

class TestPeriodExpenses : public QObject {
    Q_OBJECT

private slots:
    void clearsTheUpperVectorState()
    {
#if defined(__x86_64__) || defined(__i386__)
        unsigned a = 0, b = 0, c = 0, d = 0;
        // XGETBV with ECX = 1 tells which register states are in use.
        if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & (1u << 2)))
            QSKIP("the processor has no wide registers or does not say whether they are in use");
        const auto upperInUse = [] {
            unsigned low = 0, high = 0;
            asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
            return (low & (1u << 2)) != 0;
        };
        // A seeded hash of a string, as every QHash of texts does.
        volatile size_t hash = qHash(QString(40, u'x'), size_t(1));
        Q_UNUSED(hash)
        if (!upperInUse())
            QSKIP("Qt's string hash leaves the wide registers alone on this processor");
        db::ClearUpperVectorState();
        QVERIFY(!upperInUse());
#else
        QSKIP("only x86 processors have the state");
#endif
    }
};

QTEST_GUILESS_MAIN(TestPeriodExpenses)
#include "tst_periodexpenses.moc"
