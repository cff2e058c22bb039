#include "platform/text/ChineseCollator.h"

#include <QtGlobal>

#include <unicode/ucol.h>
#include <unicode/uscript.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct CollatorCloser {
    void operator()(UCollator *c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

void check(UErrorCode status, const char *what)
{
    if (U_FAILURE(status))
        qFatal("ICU %s: %s", what, u_errorName(status));
}

// Pinyin order, with Latin moved ahead of Han (the Chinese tailoring puts Han first); digits
// keep their group before all letters.
CollatorPtr openPrototype()
{
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr c(ucol_open("zh", &status));
    check(status, "ucol_open(zh)");
    const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
    ucol_setReorderCodes(c.get(), order, 2, &status);
    check(status, "ucol_setReorderCodes");
    ucol_setStrength(c.get(), UCOL_TERTIARY);
    return c;
}

// ICU does not promise that one collator serves several threads at once, so each thread
// compares with its own copy of one prototype.
const UCollator *collator()
{
    static const CollatorPtr prototype = openPrototype();
    thread_local const CollatorPtr own = [] {
        UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
        CollatorPtr c(ucol_clone(prototype.get(), &status));
#else
        CollatorPtr c(ucol_safeClone(prototype.get(), nullptr, nullptr, &status));
#endif
        check(status, "ucol_clone");
        return c;
    }();
    return own.get();
}

const UChar *units(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.constData());
}

} // namespace

int CompareByName(const QString &a, const QString &b)
{
    const UCollationResult r = ucol_strcoll(collator(), units(a), int32_t(a.size()), units(b), int32_t(b.size()));
    if (r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    // The fixed order of texts the collator finds equal: UTF-16 code units, as the key spells them.
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return (c > 0) - (c < 0);
}

QByteArray NameSortKey(const QString &text)
{
    const UCollator *c = collator();
    const int32_t length = int32_t(text.size());
    QByteArray key(4 * length + 16, Qt::Uninitialized);
    int32_t size = ucol_getSortKey(c, units(text), length, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (size > key.size()) {
        key.resize(size);
        size = ucol_getSortKey(c, units(text), length, reinterpret_cast<uint8_t *>(key.data()), size);
    }
    // The collator's key ends in its only zero byte, so texts it tells apart are decided before
    // the tie-break; texts it finds equal are then ordered by their code units, high byte first.
    key.resize(size);
    key.reserve(size + 2 * length);
    for (const QChar ch : text) {
        key.append(char(ch.unicode() >> 8));
        key.append(char(ch.unicode() & 0xFF));
    }
    return key;
}

void SortByName(QStringList &list)
{
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(size_t(list.size()));
    for (const QString &text : std::as_const(list))
        keyed.emplace_back(NameSortKey(text), text);
    // Equal keys belong to equal texts, so any sort gives one and the same list.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &x, const auto &y) { return x.first < y.first; });
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = std::move(keyed[size_t(i)].second);
}
