#pragma once

#include <QString>

#include <exception>

// A failure that a guarded procedure reports: it carries the one-line description the error report shows.
class Failure : public std::exception {
public:
    explicit Failure(QString description) : m_description(std::move(description)), m_utf8(m_description.toUtf8()) { }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};
