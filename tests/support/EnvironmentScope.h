#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

// Runs a test under the C library locale `name` (as Qt sets it from LC_ALL at start) and puts
// the previous one back. active() is false when the machine does not have that locale.
class LocaleScope {
public:
    explicit LocaleScope(const QByteArray &name)
    {
        const char *current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_active = name.isEmpty() || std::setlocale(LC_ALL, name.constData()) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_previous.c_str()); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

// The locale whose decimal separator is a comma, for the rows that must not depend on it.
inline const QByteArray kCommaLocale = QByteArrayLiteral("de_DE.UTF-8");

// Runs a test in the time zone `zone` (a TZ value such as "America/New_York") and puts the
// previous one back.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const QByteArray &zone)
    {
        m_had = qEnvironmentVariableIsSet("TZ");
        m_previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    bool m_had = false;
    QByteArray m_previous;
};

// HOME points at a folder of the test's own, so the export folder is Documents/Quoravel there.
class HomeScope {
public:
    HomeScope() : m_previous(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~HomeScope()
    {
        qputenv("HOME", m_previous);
        if (!m_config.isEmpty())
            qputenv("XDG_CONFIG_HOME", m_config);
    }
    QString exportFolder() const { return m_home.path() + QStringLiteral("/Documents/Quoravel"); }
    QStringList files() const { return QDir(exportFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

private:
    QTemporaryDir m_home;
    QByteArray m_previous;
    QByteArray m_config;
};
